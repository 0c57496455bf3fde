// Pictures of messages are read on workers: the view shows a spinner at once,
// a placeholder of the picture's shown size once a worker read its header and
// the picture when a worker has decoded it, stored, fetched or shown again as at the next
// start, and the GUI thread decodes none of them. One message has at most
// its budget of pixels decoded; the rest wait until double-clicked. A picture
// repeated is decoded once, and a view closed or cleared meanwhile hears
// nothing of its decodes.
#include "Chat/Engine/chatmanager.h"
#include "Data/picturedecodeservice.h"
#include "Network/chattransferkeeper.h"
#include "Text/messagefiles.h"
#include "Text/styletextbrowser.h"
#include "fileserver.h"
#include "support/chatfileserver.h"
#include "support/decodework.h"
#include "support/hugepicture.h"
#include "support/messageviewfixture.h"
#include "support/screenshots.h"
#include "support/testtime.h"
#include "Data/Store/userdatabase.h"
#include "testviewservices.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QtMath>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(ChatManager::msg_state)

namespace {

const QString Site = QStringLiteral("S10001");
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
// A phone's photo: past the view's bounds, cheap to decode.
const QSize Photo(1600, 1200);

QString pictureElement(const QString &name, qint64 size, const QString &fileId)
{
    return QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"FileServer_Default\" type=\"2\">%1;%3</File>")
        .arg(name, QString::number(size), fileId);
}

QImage resourceOf(StyleTextBrowser &view, const QString &name)
{
    return view.document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
}

// The pictures of the document by name, with the size they were laid out at.
QMap<QString, QSize> laidOut(StyleTextBrowser &view)
{
    QMap<QString, QSize> pictures;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        for (auto f = block.begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat format = f.fragment().charFormat().toImageFormat();
                pictures.insert(format.name(), QSize(int(format.width()), int(format.height())));
            }
    return pictures;
}

// A point of the viewport where the picture of that name is hit; null for none.
QPoint pictureOnScreen(StyleTextBrowser &view, const QString &name)
{
    const QSize area = view.viewport()->size();
    for (int y = 0; y < area.height(); y += 8)
        for (int x = 0; x < area.width(); x += 8)
            if (view.pictureAt(QPoint(x, y)).name == name)
                return QPoint(x, y);
    return QPoint();
}

} // namespace

class TestPictureDecoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<ChatManager::msg_state>();
        QVERIFY(openMessageStore());
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        MessageFiles::setCacheFolder(m_dir->filePath(QStringLiteral("cache")));
        QSqlQuery(UserDatabase::connection()).exec(QStringLiteral("DELETE FROM vel_Msg_Attach"));
        m_server = chatFileServer(Site, &m_services.transfers);
        QVERIFY(m_server);
        m_view.reset(newView(m_services.pictures, m_services.context()));
    }

    void cleanup()
    {
        m_view.reset();
        m_server.reset();
        m_dir.reset();
    }

    void picturesComeFromWorkers_data()
    {
        QTest::addColumn<bool>("fetched");
        QTest::newRow("stored") << false;
        QTest::newRow("fetched") << true;
    }

    // A spinner in its place at once; a worker reads its header and its
    // pixels, and it takes its size and then its picture.
    void picturesComeFromWorkers()
    {
        QFETCH(bool, fetched);
        const QByteArray bytes = pngBytes(Qt::red, Photo);
        const QString msgId = QStringLiteral("P");
        QString fileId = QStringLiteral("F1");
        QString path;
        if (fetched) {
            fileId = m_server->addFile(QStringLiteral("photo.png"), bytes);
            path = MessageFiles::cachePath(nullptr, fileId, QStringLiteral("photo.png"));
        } else {
            path = storePicture(QStringLiteral("photo.png"), msgId, bytes);
        }
        const QSize shown = Photo.scaled(GIFTextBrowser::ViewPictureWidth, GIFTextBrowser::ViewPictureHeight,
                                         Qt::KeepAspectRatio);

        const DecodeWork work;
        // Live when fetched, shown again from the store otherwise.
        renderMessage(*m_view, msgId, QStringLiteral("u2"),
                      QStringLiteral("<VMF>%1</VMF>").arg(pictureElement(QStringLiteral("photo.png"), bytes.size(),
                                                                         fileId)),
                      fetched ? 1 : 0, fetched ? 0 : DisplayRead, Noon);
        if (!fetched)
            QCOMPARE(m_view->pendingPictures(), 1);
        QCOMPARE(work.guiDecodes(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->getMovieByUrl(path) && m_view->pendingPictures() == 0
                                     && resourceOf(*m_view, path).width() >= shown.width(),
                                 scaledMsecs(20000));
        QCOMPARE(laidOut(*m_view).value(path), shown);
        const QImage picture = resourceOf(*m_view, path);
        QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
        QCOMPARE(work.decodes(), 1);
        QCOMPARE(work.guiDecodes(), 0);
        m_view->grab().save(screenshotFolder() + QStringLiteral("/picturedecoding-%1.png").arg(QTest::currentDataTag()));
    }

    // The message's budget decodes the first pictures; a repeated one costs
    // nothing more; the rest wait for the user's double-click.
    void messageBudgetHoldsTheRest()
    {
        // A third of the budget and a little more each: two fit, three do not.
        const qint64 side = qCeil(std::sqrt(double(StyleTextBrowser::MessagePicturePixels) / 3 + 1));
        const QByteArray bytes = hugePng(QSize(int(side), int(side)));
        const QString msgId = QStringLiteral("B");
        QStringList paths;
        QString body;
        for (const QString &name : {QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}) {
            paths << storePicture(name, msgId, bytes);
            body += pictureElement(name, bytes.size(), QStringLiteral("F") + name);
        }
        body += pictureElement(QStringLiteral("a.png"), bytes.size(), QStringLiteral("Fa.png"));
        m_view->resize(500, 800);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

        const DecodeWork work;
        renderMessage(*m_view, msgId, QStringLiteral("u2"), QStringLiteral("<VMF>%1</VMF>").arg(body), 0,
                      DisplayRead, Noon);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->pendingPictures(), 0, scaledMsecs(20000));
        QCOMPARE(work.decodes(), 2);
        QVERIFY(!m_view->isHeldPicture(paths.at(0)) && !m_view->isHeldPicture(paths.at(1)));
        QVERIFY(m_view->isHeldPicture(paths.at(2)));
        m_view->grab().save(screenshotFolder() + QStringLiteral("/picturedecoding-held.png"));
        const QImage held = resourceOf(*m_view, paths.at(2));

        // Where it shows: the pictures took their sizes as they came.
        const QPoint heldAt = pictureOnScreen(*m_view, paths.at(2));
        QVERIFY(!heldAt.isNull());
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, heldAt);
        QVERIFY(!m_view->isHeldPicture(paths.at(2)));
        QTRY_COMPARE_WITH_TIMEOUT(m_view->pendingPictures(), 0, scaledMsecs(20000));
        QCOMPARE(work.decodes(), 3);
        QVERIFY(resourceOf(*m_view, paths.at(2)) != held);
        QCOMPARE(work.guiDecodes(), 0);
    }

    // A view that goes, or is cleared, before its decodes end takes none of
    // them.
    void goneViewHearsNothing_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("view closed") << true;
        QTest::newRow("view cleared") << false;
    }

    void goneViewHearsNothing()
    {
        QFETCH(bool, closed);
        const QByteArray bytes = pngBytes(Qt::blue, Photo);
        const QString path = storePicture(QStringLiteral("photo.png"), QStringLiteral("G"), bytes);
        PictureDecodeService service;
        m_view.reset(newView(service, m_services.context()));
        QSignalSpy decoded(&service, &PictureDecodeService::decoded);

        renderMessage(*m_view, QStringLiteral("G"), QStringLiteral("u2"),
                      QStringLiteral("<VMF>%1</VMF>").arg(pictureElement(QStringLiteral("photo.png"), bytes.size(),
                                                                         QStringLiteral("F1"))),
                      0, DisplayRead, Noon);
        QCOMPARE(service.pending(), 1);
        if (closed) {
            // Its decode is dropped with it: one asked for after it is the
            // only one the service hands back.
            m_view.reset();
            QCOMPARE(service.pending(), 0);
            QObject marker;
            const quint64 ticket = service.decodeData(bytes, QSize(), &marker, {});
            QVERIFY(decoded.wait(scaledMsecs(20000)));
            QCOMPARE(decoded.size(), 1);
            QCOMPARE(decoded.at(0).at(0).toULongLong(), ticket);
            return;
        }
        m_view->clearGif();
        QTRY_COMPARE_WITH_TIMEOUT(service.pending(), 0, scaledMsecs(20000));
        // The late picture belongs to no document: shown again, it is asked
        // for again, and only that answer fills the new place.
        QCOMPARE(m_view->pendingPictures(), 0);
        QVERIFY(laidOut(*m_view).isEmpty());
        renderMessage(*m_view, QStringLiteral("G"), QStringLiteral("u2"),
                      QStringLiteral("<VMF>%1</VMF>").arg(pictureElement(QStringLiteral("photo.png"), bytes.size(),
                                                                         QStringLiteral("F1"))),
                      0, DisplayRead, Noon);
        QCOMPARE(m_view->pendingPictures(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->pendingPictures(), 0, scaledMsecs(20000));
        QCOMPARE(resourceOf(*m_view, path).pixelColor(0, 0), QColor(Qt::blue));
    }

private:
    StyleTextBrowser *newView(PictureDecodeService &pictures, const MessageViewContext &context)
    {
        auto *view = new StyleTextBrowser(pictures, nullptr, false, context);
        view->resize(500, 400);
        view->setOwnUserId(QStringLiteral("me"));
        return view;
    }

    // A picture file kept for the message, as a received one is.
    QString storePicture(const QString &name, const QString &msgId, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        file.close();
        QSqlQuery insert(UserDatabase::connection());
        insert.prepare(QStringLiteral("INSERT INTO vel_Msg_Attach VALUES (?, ?, ?, ?, 0)"));
        insert.addBindValue(name);
        insert.addBindValue(bytes.size());
        insert.addBindValue(msgId);
        insert.addBindValue(path);
        return insert.exec() ? path : QString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    TestViewServices m_services;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<StyleTextBrowser> m_view;
};

QTEST_MAIN(TestPictureDecoding)
#include "tst_picturedecoding.moc"
