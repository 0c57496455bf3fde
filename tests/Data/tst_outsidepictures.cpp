// Avatars and application icons from the server are decoded on a worker at
// the size they are shown: a small file naming a huge picture neither fills
// memory nor holds the program, whether it arrives or was stored before; a
// photo still shows.
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/serversession.h"

#include "Data/avatarcache.h"
#include "Data/persondata.h"
#include "Data/personnode.h"
#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Data/webapplicationservice.h"

#include <QFile>
#include <QtTest>

namespace {

const QSize Huge(20000, 20000);
const QSize Photo(4000, 3000);
constexpr qint64 MaxGrowthKb = 100 * 1024;

enum Site { AvatarArrives, AvatarStored, ApplicationIcon };

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Site)

class TestOutsidePictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!resetPeakResident())
            QSKIP("the peak of resident memory cannot be reset here");
        m_huge = hugePng(Huge);
        m_photo = hugePng(Photo);
    }

    void picturesAreDecodedAtDisplaySize_data()
    {
        QTest::addColumn<Site>("site");
        QTest::addColumn<bool>("huge");
        QTest::newRow("avatar arrives, huge") << AvatarArrives << true;
        QTest::newRow("avatar arrives, photo") << AvatarArrives << false;
        QTest::newRow("avatar stored, huge") << AvatarStored << true;
        QTest::newRow("avatar stored, photo") << AvatarStored << false;
        QTest::newRow("application icon, huge") << ApplicationIcon << true;
        QTest::newRow("application icon, photo") << ApplicationIcon << false;
    }

    void picturesAreDecodedAtDisplaySize()
    {
        QFETCH(Site, site);
        QFETCH(bool, huge);
        const QByteArray bytes = huge ? m_huge : m_photo;

        ServerSession session;
        QVERIFY(session.start());
        session.fixture.login.webServer = session.server.webBaseUrl();
        DataManager *manager = session.manager();
        manager->openDatabase();
        const QString path = QStringLiteral("/upload/head/9.png");
        session.server.web().setFile(path, bytes);
        QVERIFY(DirectoryFixture::insertUser(QStringLiteral("9"), QStringLiteral("Nia"), path));
        QSignalSpy finished(&session.network, &QNetworkAccessManager::finished);
        QSignalSpy handedOn(manager->findChild<AvatarCache *>(), &AvatarCache::fetched);
        if (site == AvatarStored)
            QVERIFY(writeFile(DataManager::cacheFilePath(manager->avatarPath(), path), bytes));
        WebApplicationService &service = *session.fixture.web;
        QSignalSpy icons(&service, &WebApplicationService::pluginImageChanged);
        session.server.web().setFile(QStringLiteral("/i/big_b.png"), bytes);

        QVERIFY(resetPeakResident());
        const qint64 before = peakResidentKb();
        const DecodeWork work;
        std::unique_ptr<PersonNode> node;
        QImage shown;
        if (site == ApplicationIcon) {
            Packet packet(Command::GetPlugins);
            packet.setParameters({QStringLiteral("0")});
            packet.setBody("<l><a s4=\"Big\" s7=\"/i/big_s.png\"/></l>");
            service.handleCmdGetPlugins(&packet);
            QVERIFY(icons.wait(10000));
            shown = service.plugins().value(QStringLiteral("Big")).icon.toImage();
            QVERIFY(shown.width() <= WebApplicationService::IconSide);
            QVERIFY(shown.height() <= WebApplicationService::IconSide);
        } else {
            node.reset(new PersonNode(QStringLiteral("9"), nullptr, *manager));
            // A record reads or asks for its avatar once it is shown.
            node->image();
            if (site == AvatarArrives || huge) {
                QVERIFY(finished.wait(10000));
                // The fetched picture is handed on by a timer.
                QTRY_VERIFY(!handedOn.isEmpty());
            }
            // ... and decoded on a worker.
            QTRY_COMPARE(manager->pictures().pending(), 0);
            shown = node->personData()->isLetterAvatar() ? QImage() : node->personData()->image();
        }
        // The huge one is refused from its header; the photo is decoded once
        // at the size shown, not in full.
        const QSize shownBounds = site == ApplicationIcon
            ? QSize(WebApplicationService::IconSide, WebApplicationService::IconSide)
            : PictureDecoder::avatarBounds();
        QCOMPARE(work.decodes(), huge ? 0 : 1);
        QCOMPARE(work.guiDecodes(), 0);
        QVERIFY2(work.within(shownBounds), qPrintable(QString::number(work.pixels())));
        QVERIFY2(peakResidentKb() - before < MaxGrowthKb, qPrintable(QString::number(peakResidentKb() - before)));
        QCOMPARE(shown.isNull(), huge);
        if (site == AvatarArrives) // a refused picture is not kept either
            QCOMPARE(QFileInfo::exists(DataManager::cacheFilePath(manager->avatarPath(), path)), !huge);
        if (site != ApplicationIcon && !huge) {
            // The profile's large copy is read again on a worker, as bounded.
            QImage big;
            node->personData()->requestBigImage(this, [&big](const QImage &decoded) { big = decoded; });
            QTRY_VERIFY(!big.isNull());
            const QSize bounds = PictureDecoder::avatarBounds();
            QVERIFY(big.width() <= bounds.width() && big.height() <= bounds.height());
            QCOMPARE(work.guiDecodes(), 0);
        }
    }

private:
    QByteArray m_huge;
    QByteArray m_photo;
};

QTEST_MAIN(TestOutsidePictures)
#include "tst_outsidepictures.moc"
