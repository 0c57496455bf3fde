// What both message views, the chat page and the history viewer, do alike.
// Link-card icons: an icon that arrives is drawn, and a fetch that fails,
// never ends or cannot start leaves the card without an icon rather than
// with the built-in one for good; an icon anywhere but at the company's web
// server (its scheme, host and port) is never asked for, and its card ends
// as one whose fetch cannot start. "Download as" proposes only the base name of what a sender
// named.
#include "Data/picturedecodeservice.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Network/messagestate.h"
#include "Text/linkanchor.h"
#include "Text/linkcard.h"
#include "Text/linkcardicons.h"
#include "Text/logtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "support/countingnetwork.h"
#include "support/decodework.h"
#include "support/messageviewfixture.h"
#include "support/picturehttp.h"
#include "support/testtime.h"
#include "support/textrecorder.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPainter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
const QString CardId = QStringLiteral("APP");

// The time-outs the views started; the test ends them when it chooses.
struct StartedTimeout
{
    QPointer<QObject> context;
    int msecs = 0;
    std::function<void()> expire;
};
std::vector<StartedTimeout> startedTimeouts;

void recordTimeout(QObject *context, int msecs, std::function<void()> expire)
{
    startedTimeouts.push_back({context, msecs, std::move(expire)});
}

enum ViewKind { ChatPage, HistoryViewer };

// The company's servers: its web server on the loopback address, its file
// server and one more the login announced. A test that serves icons moves
// the web server to its own port.
LoginValues &company()
{
    static LoginValues login = [] {
        LoginValues values;
        values.webServer = QStringLiteral("http://127.0.0.1:8080");
        values.fileServerHost = QStringLiteral("files.velmor.test");
        values.fileServers =
            QStringList{QStringLiteral("files.velmor.test:6667"), QStringLiteral("backup.velmor.test:6668")};
        return values;
    }();
    return login;
}

MessageViewContext companyContext()
{
    MessageViewContext context;
    context.companyOrigin = LinkCard::companyOrigin(company());
    return context;
}

QStringList proposedSaves;
QString recordSave(QWidget *, const QString &proposed, bool)
{
    proposedSaves << proposed;
    return QString(); // cancelled
}

// A view showing one application card whose icon is at iconAddress, and the
// point of the card's picture in the middle of its icon.
struct CardView
{
    std::unique_ptr<QTextEdit> view;
    QPoint iconMiddle;

    QColor iconPixel() const
    {
        const QImage card =
            view->document()->resource(QTextDocument::ImageResource, QUrl(CardId)).value<QImage>();
        return card.isNull() ? QColor() : card.pixelColor(iconMiddle);
    }
};

CardView showCard(PictureDecodeService &pictures, ViewKind kind, QNetworkAccessManager *network,
                  const QString &iconAddress)
{
    if (kind == HistoryViewer) {
        auto view = std::make_unique<LogTextBrowser>(pictures, nullptr, companyContext());
        view->setNetworkAccessManager(network);
        view->appendMessage(CardId, QStringLiteral("app"), Noon, QStringLiteral("App"),
                            QStringLiteral("<Msg><app><icon>%1</icon><title>T</title><url>http://a.b/</url>"
                                           "</app></Msg>")
                                .arg(iconAddress),
                            MessageState::Read, false, 0);
        return {std::move(view), QPoint(20, 46)};
    }
    auto view = std::make_unique<StyleTextBrowser>(pictures, nullptr, false, companyContext());
    view->setNetworkAccessManager(network);
    view->appendLinkMessage(view->endCursor(), view->lastTime(), CardId, QStringLiteral("app"), Noon,
                            QStringLiteral("App"),
                            QStringLiteral("<r><icon>%1</icon><title>T</title></r>").arg(iconAddress),
                            MessageState::Read, 0);
    return {std::move(view), QPoint(30, 64)};
}

bool isBlank(const QColor &pixel)
{
    return pixel.isValid() && pixel.alpha() == 0;
}

} // namespace

class TestMessageBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        startedTimeouts.clear();
        LinkCardIcons::setTimeoutStart(recordTimeout);
    }

    void cleanup()
    {
        LinkCardIcons::setTimeoutStart(nullptr);
        StyleTextBrowser::setSaveFileChooser(nullptr);
        LogTextBrowser::setSaveFileChooser(nullptr);
    }

    // What a card shows once its fetch is over, in either view.
    void fetchEnds_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("fetch");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("drawn");
        for (int view : {int(ChatPage), int(HistoryViewer)}) {
            const char *name = view == ChatPage ? "chat page" : "history viewer";
            QTest::addRow("%s, icon arrives", name) << view << "arrives" << true << true;
            QTest::addRow("%s, server never answers", name) << view << "never answers" << true << false;
            QTest::addRow("%s, local file", name) << view << "local file" << false << false;
            QTest::addRow("%s, ftp address", name) << view << "ftp" << false << false;
        }
    }

    void fetchEnds()
    {
        QFETCH(int, view);
        QFETCH(QString, fetch);
        QFETCH(bool, requested);
        QFETCH(bool, drawn);
        PictureHttp server;
        // Larger than the card draws it: decoded at the card's size.
        server.body = pngBytes(Qt::red, QSize(1000, 1000));
        server.silent = fetch == QLatin1String("never answers");
        company().webServer = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        QTemporaryDir dir;
        const QString localIcon = dir.filePath(QStringLiteral("icon.png"));
        QFile file(localIcon);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(server.body);
        file.close();
        QString address = server.address(QStringLiteral("icon.png"));
        if (fetch == QLatin1String("local file"))
            address = QUrl::fromLocalFile(localIcon).toString();
        else if (fetch == QLatin1String("ftp"))
            address = QStringLiteral("ftp://127.0.0.1:%1/icon.png").arg(server.serverPort());
        QNetworkAccessManager network;
        const DecodeWork work;
        const CardView card = showCard(m_pictures, ViewKind(view), &network, address);
        QVERIFY(card.iconPixel().alpha() > 0); // the built-in icon first

        if (server.silent) {
            QTRY_COMPARE_WITH_TIMEOUT(server.requests, 1, scaledMsecs(10000));
            QCoreApplication::processEvents();
            QVERIFY(card.iconPixel().alpha() > 0); // still waiting
            // Both views give up after the same time.
            QCOMPARE(int(startedTimeouts.size()), 1);
            QCOMPARE(startedTimeouts.front().msecs, LinkCardIcons::TimeoutMsecs);
            QVERIFY(startedTimeouts.front().context);
            startedTimeouts.front().expire();
        }
        QTRY_VERIFY_WITH_TIMEOUT(card.iconPixel() == QColor(Qt::red) || isBlank(card.iconPixel()),
                                 scaledMsecs(10000));
        QCOMPARE(card.iconPixel() == QColor(Qt::red), drawn);
        QCOMPARE(server.requests > 0, requested);
        // Decoded on a worker, at most at the larger card's icon size.
        QCOMPARE(work.guiDecodes(), 0);
        QCOMPARE(work.decodes(), drawn ? 1 : 0);
        QVERIFY2(work.within(GIFTextBrowser::decodeBounds(60, 60)), qPrintable(QString::number(work.pixels())));
        // A fetch over is a reply gone.
        QTRY_VERIFY(network.findChildren<QNetworkReply *>().isEmpty());
    }

    // Opening a message must not tell a server of the sender's choosing who
    // read it and when: only the company's web server is asked for an icon,
    // not another port or scheme of its host, nor a file server (which
    // speaks no HTTP); any other card ends without one, as nothing will come.
    void iconsOnlyFromTheCompany_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("asked");
        for (int view : {int(ChatPage), int(HistoryViewer)}) {
            const char *name = view == ChatPage ? "chat page" : "history viewer";
            QTest::addRow("%s, web server", name) << view << "http://127.0.0.1:8080/i.png" << true;
            QTest::addRow("%s, web server, scheme in capitals", name) << view << "HTTP://127.0.0.1:8080/i.png" << true;
            QTest::addRow("%s, another port of its host", name) << view << "http://127.0.0.1:1/i.png" << false;
            QTest::addRow("%s, its host's default port", name) << view << "http://127.0.0.1/i.png" << false;
            QTest::addRow("%s, its host and port over https", name) << view << "https://127.0.0.1:8080/i.png" << false;
            QTest::addRow("%s, file server", name) << view << "https://FILES.velmor.test/i.png" << false;
            QTest::addRow("%s, announced file server", name) << view << "http://backup.velmor.test:6668/i.png" << false;
            QTest::addRow("%s, another host", name) << view << "http://tracker.example/i.png?who=me" << false;
            QTest::addRow("%s, company name in the user part", name)
                << view << "http://127.0.0.1@tracker.example/i.png" << false;
            QTest::addRow("%s, company name as a prefix", name)
                << view << "http://files.velmor.test.example/i.png" << false;
        }
    }

    void iconsOnlyFromTheCompany()
    {
        QFETCH(int, view);
        QFETCH(QString, icon);
        QFETCH(bool, asked);
        company().webServer = QStringLiteral("http://127.0.0.1:8080");
        CountingNetwork network;
        const CardView card = showCard(m_pictures, ViewKind(view), &network, icon);
        QCoreApplication::processEvents();
        QCOMPARE(network.requested, asked ? QStringList{QUrl(icon).toString()} : QStringList());
        if (!asked) {
            QTRY_VERIFY(isBlank(card.iconPixel())); // not the built-in icon, for good
            QVERIFY(network.findChildren<QNetworkReply *>().isEmpty());
        }
    }

    // A view closed while its fetch runs leaves no reply behind.
    void closingStopsFetches_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("chat page") << int(ChatPage);
        QTest::newRow("history viewer") << int(HistoryViewer);
    }

    void closingStopsFetches()
    {
        QFETCH(int, view);
        PictureHttp server;
        server.body = pngBytes(Qt::red);
        server.silent = true;
        company().webServer = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        QNetworkAccessManager network;
        CardView card = showCard(m_pictures, ViewKind(view), &network, server.address(QStringLiteral("icon.png")));
        QTRY_COMPARE_WITH_TIMEOUT(server.requests, 1, scaledMsecs(10000));
        QCOMPARE(network.findChildren<QNetworkReply *>().size(), 1);
        card.view.reset();
        QTRY_VERIFY(network.findChildren<QNetworkReply *>().isEmpty());
    }

    // A file offer's name of a megabyte costs what a short one does, and
    // loses its middle, never its extension: "invoice.pdf", blanks and
    // ".exe" read as the ".exe" it is, on the card and in its link.
    void fileNamesKeepTheirExtension_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("end");
        const QString hidden = QStringLiteral("invoice.pdf") + QString(1 << 20, QLatin1Char(' ')) + ".exe";
        const QString wide = QStringLiteral("invoice-of-the-quarter-for-the-whole-company.pdf.exe");
        for (int view : {int(ChatPage), int(HistoryViewer)}) {
            const char *name = view == ChatPage ? "chat page" : "history viewer";
            QTest::addRow("%s, 1 MB of blanks before the extension", name) << view << hidden << ".exe";
            QTest::addRow("%s, wider than the card", name) << view << wide << ".exe";
            QTest::addRow("%s, 1 MB without an extension", name) << view << QString(1 << 20, QLatin1Char('x')) << "x";
        }
    }

    void fileNamesKeepTheirExtension()
    {
        QFETCH(int, view);
        QFETCH(QString, name);
        QFETCH(QString, end);
        const QString body = QStringLiteral("<VMF><File name=\"%1\" size=\"9\" fshost=\"FileServer_Default\" "
                                            "type=\"0\">%1;F1</File></VMF>")
                                 .arg(name);
        std::unique_ptr<QTextEdit> shown;
        if (view == ChatPage) {
            auto page = std::make_unique<StyleTextBrowser>(m_pictures, nullptr, false);
            page->appendMessage(QStringLiteral("M"), QStringLiteral("u2"), Noon, QStringLiteral("Anna"), body,
                                MessageState::Unread, 0);
            shown = std::move(page);
        } else {
            auto viewer = std::make_unique<LogTextBrowser>(m_pictures);
            viewer->appendMessage(QStringLiteral("M"), QStringLiteral("u2"), Noon, QStringLiteral("Anna"), body,
                                  MessageState::Read, false, 0);
            shown = std::move(viewer);
        }
        QString cardName;
        QString link;
        std::function<void(QTextFrame *)> visit = [&](QTextFrame *frame) {
            if (frame->frameFormat().property(MsgKind).toInt() == KindFile) {
                cardName = frame->frameFormat().property(MsgCardName).toString();
                for (auto b = frame->begin(); !b.atEnd(); ++b)
                    for (auto f = b.currentBlock().begin(); !f.atEnd(); ++f)
                        if (f.fragment().charFormat().isAnchor())
                            link = f.fragment().charFormat().anchorHref();
            }
            for (QTextFrame *child : frame->childFrames())
                visit(child);
        };
        visit(shown->document()->rootFrame());
        QVERIFY(!cardName.isEmpty());
        QVERIFY2(cardName.size() <= FieldBounds::FileName, qPrintable(QString::number(cardName.size())));
        QVERIFY(cardName.endsWith(end));
        QVERIFY2(link.size() < 4 * FieldBounds::FileName, qPrintable(QString::number(link.size())));

        // Drawn as the user sees it: its start, an ellipsis, its end.
        shown->resize(420, 300);
        shown->show();
        QCoreApplication::processEvents();
        TextRecorder recorder;
        QPainter painter(&recorder);
        QAbstractTextDocumentLayout::PaintContext context;
        shown->document()->documentLayout()->draw(&painter, context);
        painter.end();
        QString drawn;
        for (const QString &text : recorder.texts())
            if (text.startsWith(name.left(3)))
                drawn = text;
        QVERIFY2(drawn.endsWith(end.mid(1)), qPrintable(drawn));
        if (name.size() > 64)
            QVERIFY2(drawn.contains(QChar(0x2026)), qPrintable(drawn));
    }

    // The save dialog of "Download as" never sees a sender's folders.
    void downloadAsProposesBaseName_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("proposed");
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        for (int view : {int(ChatPage), int(HistoryViewer)}) {
            const char *name = view == ChatPage ? "chat page" : "history viewer";
            QTest::addRow("%s, plain name", name) << view << "a.txt" << QStringList{downloads + "/a.txt"};
            QTest::addRow("%s, with folders", name)
                << view << "../../.config/autostart/x.desktop" << QStringList{downloads + "/x.desktop"};
            QTest::addRow("%s, no base name", name) << view << "../.." << QStringList();
        }
    }

    void downloadAsProposesBaseName()
    {
        QFETCH(int, view);
        QFETCH(QString, sent);
        QFETCH(QStringList, proposed);
        proposedSaves.clear();
        StyleTextBrowser::setSaveFileChooser(recordSave);
        LogTextBrowser::setSaveFileChooser(recordSave);
        FileLinkData link;
        link.msgId = QStringLiteral("F");
        link.file = sent;
        link.path = FileLinkData::AskWhereToSave;
        if (view == ChatPage) {
            StyleTextBrowser page(m_pictures, nullptr, false);
            page.onOpenLink(QUrl(LinkAnchor::downloadHref(link)));
        } else {
            LogTextBrowser viewer(m_pictures);
            viewer.onOpenLink(QUrl(QStringLiteral("download:")
                                   + QString::fromUtf8(QJsonDocument(link.toJson()).toJson(QJsonDocument::Compact))));
        }
        QCOMPARE(proposedSaves, proposed);
    }

private:
    PictureDecodeService m_pictures;
};

QTEST_MAIN(TestMessageBrowser)
#include "tst_messagebrowser.moc"
