// What the user chooses on a file card: "Download as" onto a name the save
// dialog already confirmed, and the question before a file that may run a
// program is opened.
#include "Network/chattransferkeeper.h"
#include "Text/linkanchor.h"
#include "Text/styletextbrowser.h"
#include "fileserver.h"
#include "support/chatfileserver.h"
#include "support/temporaryhome.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "support/whenmodal.h"
#include "testviewservices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Site = QStringLiteral("S10001");
const QString Host = QStringLiteral("127.0.0.1");
const QDateTime Noon(QDate(2026, 3, 4), QTime(12, 0));
// The two contents differ, so reading a file back tells whether it holds the download or still the
// user's own bytes.
const QByteArray Sent("the file as it was sent");
const QByteArray Mine("what the user had");

// A global because the chooser is installed as a plain function, which has no test object to read
// from. The test sets it before it opens the link.
QString chosenTarget;

// Answers in place of the save dialog at once, so no modal window holds up the download.
QString chooseTarget(QWidget *, const QString &, bool)
{
    return chosenTarget;
}

// Records what the desktop was asked to open.
class Opener : public QObject
{
    Q_OBJECT

public:
    QStringList opened;

public slots:
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

} // namespace

// Both tests drive a real message view. The download test puts a file on a local server, adds a
// card for it, opens the card's link and reads the result from the card's frame format and from
// the disk. The opening test answers the question box from a callback and records which path
// reaches the desktop. Server, view and folder are made anew for each row; the view services live
// as long as the test object.
class TestFileCardChoices : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_server = chatFileServer(Site, &m_services.transfers);
        QVERIFY(m_server);
        m_view.reset(new StyleTextBrowser(m_services.pictures, nullptr, false, m_services.context()));
        m_view->resize(500, 400);
        m_view->setOwnUserId(QStringLiteral("me"));
        StyleTextBrowser::setSaveFileChooser(chooseTarget);
    }

    // The chooser, the confirmation and the URL handler are set for the whole process, not for one
    // view, so they are taken back here or they would reach into the next row. The view goes
    // before the server it downloads from.
    void cleanup()
    {
        StyleTextBrowser::setSaveFileChooser(nullptr);
        StyleTextBrowser::setOpenConfirmation(nullptr);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        m_view.reset();
        m_server.reset();
        m_dir.reset();
    }

    // "written" is the name the download ends up under, "left" what report.pdf holds afterwards.
    // In the last row the name is taken, so the download goes to report(1).pdf and report.pdf
    // keeps the user's bytes.
    void downloadOntoAnExistingName_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("download as, onto an existing file")
            << int(FileLinkData::AskWhereToSave) << true << "report.pdf" << Sent;
        QTest::newRow("download as, a new file") << int(FileLinkData::AskWhereToSave) << false << "report.pdf" << Sent;
        QTest::newRow("download, a file of that name there")
            << int(FileLinkData::SaveToDownloads) << true << "report(1).pdf" << Mine;
    }

    // The save dialog asked before the user's file is replaced; a download
    // without the dialog never replaces anything.
    void downloadOntoAnExistingName()
    {
        QFETCH(int, mode);
        QFETCH(bool, existing);
        QFETCH(QString, written);
        QFETCH(QByteArray, left);
        const QString folder = mode == FileLinkData::AskWhereToSave
            ? m_dir->filePath(QStringLiteral("chosen"))
            : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/report.pdf");
        // The download folder lasts for the whole run, unlike the temporary folder of each row, so
        // leftovers of both names are removed before the row sets up its own state.
        QFile::remove(target);
        QFile::remove(folder + QStringLiteral("/report(1).pdf"));
        if (existing)
            writeFile(target, Mine);
        chosenTarget = target;

        struct_DownInfo info;
        info.fileId = m_server->addFile(QStringLiteral("report.pdf"), Sent);
        info.msgId = QStringLiteral("D");
        info.fileName = QStringLiteral("report.pdf");
        info.size = quint64(Sent.size());
        info.senderId = QStringLiteral("peer");
        info.time = Noon;
        QTextCursor cursor(m_view->document());
        QDateTime last = Noon;
        // The card has to be in the document before its link is opened. Link and card share the
        // message id "D", and the link's guid is the id the server gave the file.
        m_view->addCancelDownload(cursor, last, info, QString(), false, true, false);
        FileLinkData link;
        link.ip = Host;
        link.port = m_server->port();
        link.msgId = info.msgId;
        link.guid = info.fileId;
        link.file = info.fileName;
        link.size = info.size;
        link.senderId = info.senderId;
        link.time = Noon;
        link.path = mode;
        m_view->onOpenLink(QUrl(LinkAnchor::downloadHref(link)));

        // The card is looked up again at each poll, and its frame format is where the view marks
        // the transfer as done.
        QTRY_VERIFY_WITH_TIMEOUT(card()->frameFormat().property(MsgDone).toBool(), scaledMsecs(20000));
        const QString saved = folder + QLatin1Char('/') + written;
        QCOMPARE(card()->frameFormat().property(MsgStatusText).toString(), saved);
        QCOMPARE(readFile(saved), Sent);
        // With "Download as" both paths are the same file, so it must hold the sent bytes. With a
        // plain download they are two files, and the second must be untouched.
        QCOMPARE(readFile(target), left);
        const QStringList names = QDir(folder).entryList(QDir::Files);
        // Two files are right only where the user's file stayed beside the download. A further
        // one, such as a leftover partial file, would fail the count.
        QCOMPARE(names.size(), existing && left == Mine ? 2 : 1);
    }

    // "opened" is a tag and not a path, since the folder is made only when the row runs; the test
    // turns it into the script's path or its folder's.
    void openingAFileThatMayRunAProgram_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("opened");
        QTest::newRow("escape") << "<escape>" << "";
        QTest::newRow("cancel") << "Cancel" << "";
        QTest::newRow("open directory") << "Open directory" << "folder";
        QTest::newRow("open") << "Open" << "file";
    }

    // Escape and "Cancel" leave the file and its folder alone.
    void openingAFileThatMayRunAProgram()
    {
        QFETCH(QString, answer);
        QFETCH(QString, opened);
        const QString script = m_dir->filePath(QStringLiteral("setup.sh"));
        writeFile(script, "#!/bin/sh\necho\n");
        Opener opener;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        QStringList buttons;
        QString escape;
        // Set up before the file is opened, because that call does not return until the box is
        // answered. The callback fills the locals by reference while the call is still running.
        whenModal<QMessageBox>([&](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            escape = box->escapeButton() ? box->escapeButton()->text() : QString();
            if (answer == QLatin1String("<escape>")) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == answer)
                    button->click();
            }
        });
        const bool done = m_view->openLocalFile(script);
        // The order of buttons in a message box depends on the platform's style, so only the set
        // of texts is compared.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Cancel", "Open", "Open directory"}));
        QCOMPARE(escape, QStringLiteral("Cancel"));
        // The result is true only when the file itself was opened: choosing the directory opens
        // something too, yet gives false.
        QCOMPARE(done, opened == QLatin1String("file"));
        QStringList expected;
        if (opened == QLatin1String("file"))
            expected << script;
        else if (opened == QLatin1String("folder"))
            expected << m_dir->path();
        QCOMPARE(opener.opened, expected);
    }

private:
    // Without a card the root frame is returned, so a poll reads an unset property and tries again
    // rather than following a null pointer.
    QTextFrame *card() const
    {
        for (QTextFrame *frame : m_view->document()->rootFrame()->childFrames()) {
            if (frame->frameFormat().property(MsgId).toString() == QLatin1String("D"))
                return frame;
        }
        return m_view->document()->rootFrame();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before the server and the view, which both use it, so it is destroyed after them.
    TestViewServices m_services;
    std::unique_ptr<FileServer> m_server;
    std::unique_ptr<StyleTextBrowser> m_view;
};

int main(int argc, char *argv[])
{
    // "Download" saves into the download folder: a temporary one.
    useTemporaryHome();
    // The application is made by hand, not by QTEST_MAIN, so that the temporary home is in place
    // before anything looks up a standard folder.
    QApplication app(argc, argv);
    TestFileCardChoices test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filecardchoices.moc"
