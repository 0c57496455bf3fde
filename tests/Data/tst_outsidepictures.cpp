// Avatars and application icons from the server are decoded in the picture
// helper at the size they are shown: a small file naming a huge picture, or a
// compressed SVG whose comment inflates to hundreds of megabytes, neither
// fills memory nor holds the program, whether it arrives or was stored
// before; a photo still shows.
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
enum Picture { HugePng, Svgz, PhotoPng };

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Site)
Q_DECLARE_METATYPE(Picture)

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
        m_svgz = hostileSvgz(256LL << 20);
    }

    void picturesAreDecodedAtDisplaySize_data()
    {
        QTest::addColumn<Site>("site");
        QTest::addColumn<Picture>("picture");
        QTest::newRow("avatar arrives, huge") << AvatarArrives << HugePng;
        QTest::newRow("avatar arrives, svgz") << AvatarArrives << Svgz;
        QTest::newRow("avatar arrives, photo") << AvatarArrives << PhotoPng;
        QTest::newRow("avatar stored, huge") << AvatarStored << HugePng;
        QTest::newRow("avatar stored, svgz") << AvatarStored << Svgz;
        QTest::newRow("avatar stored, photo") << AvatarStored << PhotoPng;
        QTest::newRow("application icon, huge") << ApplicationIcon << HugePng;
        QTest::newRow("application icon, svgz") << ApplicationIcon << Svgz;
        QTest::newRow("application icon, photo") << ApplicationIcon << PhotoPng;
    }

    void picturesAreDecodedAtDisplaySize()
    {
        QFETCH(Site, site);
        QFETCH(Picture, picture);
        // What is refused, from its header or its first bytes.
        const bool huge = picture != PhotoPng;
        const QByteArray bytes = picture == HugePng ? m_huge : picture == Svgz ? m_svgz : m_photo;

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
            // ... and decoded in the helper.
            QTRY_COMPARE(manager->pictures().pending(), 0);
            shown = node->personData()->isLetterAvatar() ? QImage() : node->personData()->image();
        }
        // The huge one is refused from its header; the photo is decoded once
        // at the size shown, not in full.
        const QSize shownBounds = site == ApplicationIcon
            ? QSize(WebApplicationService::IconSide, WebApplicationService::IconSide)
            : PictureDecoder::avatarBounds();
        QCOMPARE(work.decodes(), huge ? 0 : 1);
        QCOMPARE(work.inProcess(), 0);
        QCOMPARE(work.guiDecodes(), 0);
        QVERIFY2(work.within(shownBounds), qPrintable(QString::number(work.pixels())));
        QVERIFY2(peakResidentKb() - before < MaxGrowthKb, qPrintable(QString::number(peakResidentKb() - before)));
        QCOMPARE(shown.isNull(), huge);
        if (site == AvatarArrives) // a refused picture is not kept either
            QCOMPARE(QFileInfo::exists(DataManager::cacheFilePath(manager->avatarPath(), path)), !huge);
        if (site != ApplicationIcon && !huge) {
            // The profile's large copy is read again in the helper, as bounded.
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
    QByteArray m_svgz;
};

QTEST_MAIN(TestOutsidePictures)
#include "tst_outsidepictures.moc"
