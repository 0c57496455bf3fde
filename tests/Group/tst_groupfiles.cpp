// A group's shared files against the test server's web endpoint: the list
// with its storage figures, uploads with their limits and answers,
// downloads into the download folder or a chosen file, removal, and the
// panel opened from the group page. Every request's body is compared byte
// for byte with what the web API expects.
#include "support/appsession.h"
#include "support/apptestmain.h"
#include "support/screenshots.h"
#include "support/socketbuffers.h"
#include "support/testfiles.h"
#include "support/testtime.h"
#include "support/usermodes.h"
#include "Data/Store/userdatabase.h"

#include "Chat/Engine/chatmanager.h"
#include "Chat/groupchatdialog.h"
#include "Data/groupdata.h"
#include "Group/groupfilebox.h"
#include "Group/groupfiledownload.h"
#include "Group/groupfilerequests.h"
#include "Group/groupfileview.h"
#include "Network/boundedreply.h"
#include "Network/cdataencrypt.h"
#include "Network/fieldbounds.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

using Limits = GroupFileStore::Limits;

// The clock of capped replies while a test steps it.
qint64 steppedNow = 0;

// The first value is in bytes, the second in files and the third in megabytes per file:
// limits(100000, 20, 1) allows 100000 bytes in all, 20 files, and 1048576 bytes for one file.
// withInfo keeps its default; listWithoutFigures sets it itself.
Limits limits(quint64 root, quint32 count, quint32 sizeMb)
{
    Limits l;
    l.rootSize = root;
    l.countLimit = count;
    l.sizeLimitMb = sizeMb;
    return l;
}

} // namespace

// Drives real panels against a test server in the same process. One login serves the whole run;
// init puts the server's store, limits and faults back, and cleanup removes the panel, the
// choosers and the stored rows. Most tests prepare the server's files first, open the panel with
// openPanel, act on a GroupFileBox row, wait until its transfer ends, and then compare the row,
// m_session.boxes, the server's store, the disk and the vel_GroupShare table. The order matters
// because a panel reads its list and limits when it opens.
class TestGroupFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listNewestFirstWithFigures();
    void listWithoutFigures();
    void largeShareFillsInSlices_data();
    void largeShareFillsInSlices();
    void listFailures_data();
    void listFailures();
    void uploadLimits_data();
    void uploadLimits();
    void uploadRoundTrip();
    void uploadAnswers_data();
    void uploadAnswers();
    void downloadNames_data();
    void downloadNames();
    void saveAsKeepsTheOldFileUntilDone();
    void downloadNotWholeKeepsTheGoodCopy_data();
    void downloadNotWholeKeepsTheGoodCopy();
    void failedUploadSaysWhyInItsRow_data();
    void failedUploadSaysWhyInItsRow();
    void hostileDownloadStopsAtItsListedSize_data();
    void hostileDownloadStopsAtItsListedSize();
    void hostileListIsRefused_data();
    void hostileListIsRefused();
    void removal();
    void groupPageOpensOnePanel();
    void narrowPanelShowsTextsWhole();

private:
    GroupFileView *openPanel(bool admin = false);
    WebServer &web() { return m_session.server.web(); }
    GroupFileStore &store() { return web().groupFiles(); }
    QString ownId() const { return AppSession::app()->loginValues().userId; }
    QString write(const QString &name, const QByteArray &data);
    // The form the web API expects: the common fields, then the request's own.
    QByteArray form(const QByteArray &boundary, const QList<QPair<QByteArray, QByteArray>> &own);
    WebServer::Request lastRequest(const QString &path);
    static QByteArray boundaryOf(const WebServer::Request &request);
    GroupFileBox *rowOf(GroupFileView *view, const QString &fileName) const;
    // The listing names one file, report.pdf of listed bytes at /files/report.pdf.
    void listOneFile(quint64 listed);

    // Holds the test server and the texts of the message boxes shown, which tests compare as whole
    // lists so that an extra box fails too.
    AppSession m_session;
    // Picked once by initTestCase; the other tests work in this group.
    QString m_group;
    QString m_other; // another member of the group
    // Local files to upload and targets for "save as", apart from the download folder that some
    // tests empty.
    QTemporaryDir m_files;
    // Paths handed to the opener set in initTestCase, recorded there instead of starting a
    // program.
    QStringList m_opened;
};

// Changes the server's own data through references before any panel is opened, so the roles hold
// for the whole run. The group needs kind 0 and a second member, because many tests add files that
// belong to somebody else.
void TestGroupFiles::initTestCase()
{
    QVERIFY(m_session.login());
    // On the server demo is an ordinary member of the group, so only its
    // own files may go.
    Company &company = m_session.server.company();
    for (const QString &id : company.groupsOf(ownId())) {
        Company::Group *group = company.group(id);
        if (group->kind != 0 || group->members.size() < 2)
            continue;
        m_group = id;
        const int own = group->memberIndex(ownId());
        group->members[own].role = 0;
        m_other = group->members.at(own == 0 ? 1 : 0).userId;
        // An owner could remove others' files whatever the role says, so the ownership moves to
        // the other member.
        if (group->ownerId == ownId())
            group->ownerId = m_other;
        break;
    }
    QVERIFY2(!m_group.isEmpty(), "demo is an ordinary member of some group");
    // Stays set for the whole run; init empties only the recorded paths.
    GroupFileBox::setOpener([this](const QUrl &url) { m_opened << url.toLocalFile(); });
}

// Runs before each data row. Faults and raw answers stay on the server until they are cleared, so
// one row's broken reply would otherwise answer the next row's list.
void TestGroupFiles::init()
{
    store().clear();
    store().setLimits(m_group, limits(100000, 20, 1));
    web().setApiFailure(0);
    web().clearRawAnswers();
    web().clearHostile();
    web().clearUploadFaults();
    web().clearRequests();
    m_session.boxes.clear();
    m_opened.clear();
    m_session.boxAnswer = QDialog::Accepted;
}

// QtTest calls this after a failed test as well. The choosers are lambdas that refer to locals of
// the test, so they must not outlive it. The stored rows go because a row with a known local copy
// would start as "Open" where the next test expects "Download". Deleting a panel that is already
// gone is a delete of null and does nothing.
void TestGroupFiles::cleanup()
{
    delete GroupFileView::panel(m_group);
    GroupFileView::setFileChooser(nullptr);
    GroupFileBox::setSaveChooser(nullptr);
    QSqlQuery(QStringLiteral("DELETE FROM vel_GroupShare"), UserDatabase::connection()).exec();
}

// Makes the folders in the name first, as "chosen/keep.txt" needs. The file is closed on return,
// so its bytes are on disk before a test uploads or replaces it.
QString TestGroupFiles::write(const QString &name, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(m_files.filePath(name)).absolutePath());
    QFile file(m_files.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(data);
    return file.fileName();
}

// Waits until the list has been answered and the rows due have been made, or returns null after 30
// seconds, which callers check. A refused or broken list ends the loading too, so the failure
// tests also get a panel and read listError from it.
GroupFileView *TestGroupFiles::openPanel(bool admin)
{
    GroupFileView *view =
        GroupFileView::openGroupShare(GroupFileServices::of(*AppSession::app()->dataManager()), admin, m_group,
                                      QStringLiteral("Files"));
    if (!QTest::qWaitFor([view] { return !view->isLoading() && view->pendingRows() == 0; }, 30000))
        return nullptr;
    return view;
}

// Builds the parts in the order the client must send them. A value ends in a bare "\n", not
// "\r\n". A caller whose request ends after these fields therefore chops that one byte and adds
// "\r\n--", the boundary and "--\r\n"; the upload keeps it, because the file part follows.
QByteArray TestGroupFiles::form(const QByteArray &boundary, const QList<QPair<QByteArray, QByteArray>> &own)
{
    const LoginValues &login = AppSession::app()->loginValues();
    const Company &company = m_session.server.company();
    // The proof of identity is the SHA-256, as hex text, of the app id, app secret, site id and
    // user id joined without separators, so their order counts.
    const QByteArray authen = CDataEncrypt::sha256Hex(
        (company.appId() + company.appSecret() + company.siteId() + login.userId).toUtf8());
    QList<QPair<QByteArray, QByteArray>> fields{{"ssid", company.siteId().toUtf8()},
                                                {"uid", login.userId.toUtf8()},
                                                {"uname", login.displayName.toUtf8()},
                                                {"app_id", company.appId().toUtf8()},
                                                {"authen", authen}};
    fields += own;
    QByteArray body;
    for (const auto &field : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first + "\"\r\n\r\n"
            + field.second + "\n";
    return body;
}

// Searches from the end, since a test may have caused several requests to one path. If there is
// none, it returns a default Request and the caller's comparison fails.
WebServer::Request TestGroupFiles::lastRequest(const QString &path)
{
    const QList<WebServer::Request> requests = m_session.server.web().requests();
    for (int i = requests.size() - 1; i >= 0; --i) {
        if (requests.at(i).path == path)
            return requests.at(i);
    }
    return WebServer::Request();
}

// Cuts off the 30 characters up to the equals sign and takes the rest as it is, so a quoted
// boundary would keep its quotes.
QByteArray TestGroupFiles::boundaryOf(const WebServer::Request &request)
{
    return request.contentType.mid(int(qstrlen("multipart/form-data; boundary=")));
}

// Replaces the list reply as a whole instead of adding a file to the store, so the listed size is
// free to differ from what the address really serves. The reply has no storage figures, and it
// stays in force until init clears the raw answers.
void TestGroupFiles::listOneFile(quint64 listed)
{
    const QJsonObject file{{QStringLiteral("file_name"), QStringLiteral("report.pdf")},
                           {QStringLiteral("file_size"), qint64(listed)},
                           {QStringLiteral("file_id"), QStringLiteral("F1")},
                           {QStringLiteral("create_user_id"), m_other},
                           {QStringLiteral("create_user_name"), QStringLiteral("Anna")},
                           {QStringLiteral("url_address"), QStringLiteral("/files/report.pdf")},
                           {QStringLiteral("create_time"), 1500000000000000LL}};
    const QJsonObject listing{{QStringLiteral("err_code"), 0},
                              {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), QJsonArray{file}}}}};
    web().setRawAnswer(QString::fromLatin1(GroupFileRequests::ListPath), 200,
                       QJsonDocument(listing).toJson(QJsonDocument::Compact));
}

// Returns the first row with that name, or null.
GroupFileBox *TestGroupFiles::rowOf(GroupFileView *view, const QString &fileName) const
{
    for (GroupFileBox *box : view->boxes()) {
        if (box->info().fileName == fileName)
            return box;
    }
    return nullptr;
}

// The older file is added first, so the expected order shows that the panel sorts by time and
// doesn't just keep the order of adding.
void TestGroupFiles::listNewestFirstWithFigures()
{
    const QDateTime ten(QDate(2020, 3, 1), QTime(10, 0));
    // The store takes microseconds since 1970, hence the factor 1000.
    store().addFile(m_group, QStringLiteral("ten.txt"), "1", m_other, ten.toMSecsSinceEpoch() * 1000);
    const GroupFileStore::File eleven = store().addFile(m_group, QStringLiteral("eleven.txt"), "22", ownId(),
                                                         ten.addSecs(3600).toMSecsSinceEpoch() * 1000);
    store().setLimits(m_group, limits(3000, 20, 1));
    GroupFileView *view = openPanel();
    QVERIFY(view);

    const WebServer::Request request = lastRequest(QStringLiteral("/api/pan/list_by_group.html"));
    QCOMPARE(request.status, 200);
    const QByteArray boundary = boundaryOf(request);
    QVERIFY(boundary.startsWith(QByteArray(27, '-')));
    // The dashes at the start of the boundary belong to it; the two added here are the form's own
    // marker.
    QCOMPARE(request.body, form(boundary, {{"group_id", m_group.toUtf8()}}).chopped(1) + "\r\n--" + boundary + "--\r\n");

    QCOMPARE(view->boxes().size(), 2);
    QCOMPARE(view->boxes().at(0)->info().fileName, QStringLiteral("eleven.txt"));
    QCOMPARE(view->boxes().at(1)->info().fileName, QStringLiteral("ten.txt"));
    const GroupFileBox *top = view->boxes().at(0);
    // The store's address begins with a slash, which a listed record drops.
    QCOMPARE(top->info().url, eleven.url.mid(1));
    QCOMPARE(top->info().createTime, ten.addSecs(3600));
    // A file from another year shows its date without the time of day; narrowPanelShowsTextsWhole
    // covers one from today.
    QCOMPARE(top->timeText(), QStringLiteral("20-03-01"));
    QCOMPARE(top->sizeText(), QStringLiteral("2B"));
    QCOMPARE(top->actionButton()->text(), QStringLiteral("Download"));
    // Own files may be removed by anyone; others' by administrators only.
    QVERIFY(top->removeAction()->isEnabled());
    QVERIFY(!view->boxes().at(1)->removeAction()->isEnabled());
    // The new role must reach rows that already exist, without a new list.
    view->updateRole(true);
    QVERIFY(view->boxes().at(1)->removeAction()->isEnabled());

    // Used are 1 + 2 bytes, and 3000 / 1024 = 2.93. That is only 0.1 percent, yet the bar must
    // show 1, so that a little use differs from none.
    QCOMPARE(view->capacityText(), QStringLiteral("3B/2.93K"));
    QCOMPARE(view->capacityBar()->value(), 1);
    QCOMPARE(view->uploadSizeLimit(), quint64(1048576));
    QCOMPARE(view->uploadCountLimit(), quint64(20));
}

// A reply without figures is no error. The upload is still refused as if the count were reached,
// although the group holds no file, so missing limits don't mean unlimited.
void TestGroupFiles::listWithoutFigures()
{
    Limits none;
    none.withInfo = false;
    store().setLimits(m_group, none);
    GroupFileView *view = openPanel();
    QVERIFY(view);
    QVERIFY(view->listError().isEmpty());
    QCOMPARE(view->totalSize(), quint64(0));
    QCOMPARE(view->capacityBar()->value(), 0);
    view->onUpload();
    QCOMPARE(m_session.boxes, QStringList{QStringLiteral("The maximum number of files is reached")});
}

// The first row takes three full turns and a rest of 2. The second has 7 files more than a listing
// keeps, so the 7 oldest must be dropped.
void TestGroupFiles::largeShareFillsInSlices_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("kept");
    QTest::newRow("a few turns' worth") << 3 * GroupFileView::RowsPerTurn + 2 << 3 * GroupFileView::RowsPerTurn + 2;
    QTest::newRow("more than a listing keeps") << FieldBounds::SharedFiles + 7 << FieldBounds::SharedFiles;
}

// A share of thousands of files is an ordinary size: rows are made only
// where the list is looked at, a few per turn, newest first; scrolling to
// the end makes the rows there. What a listing does not keep is said under
// the list.
void TestGroupFiles::largeShareFillsInSlices()
{
    QFETCH(int, files);
    QFETCH(int, kept);
    const qint64 start = QDateTime(QDate(2020, 3, 1), QTime(10, 0)).toMSecsSinceEpoch() * 1000;
    // The files are one second apart, so file0 is the oldest and the highest number must come
    // first in the panel.
    for (int i = 0; i < files; ++i)
        store().addFile(m_group, QStringLiteral("file%1.txt").arg(i), "x", m_other, start + qint64(i) * 1000000);
    // Rows made between two ticks of a timer that fires once a turn, from
    // before the list comes in.
    QList<int> madePerTurn;
    int made = 0;
    GroupFileView *view = nullptr;
    QTimer tick;
    tick.setInterval(0);
    // The callback uses view, so the timer may start only once view has been set. It counts the
    // row widgets that exist, and a growth since the last tick is what one turn of the event loop
    // made.
    connect(&tick, &QTimer::timeout, this, [&] {
        const int now = view->findChildren<GroupFileBox *>().size();
        if (now > made)
            madePerTurn << now - made;
        made = now;
    });
    // Opened directly, because openPanel would wait for the rows before the timer could watch them
    // being made.
    view = GroupFileView::openGroupShare(GroupFileServices::of(*AppSession::app()->dataManager()), false, m_group,
                                         QStringLiteral("Files"));
    tick.start();
    view->resize(360, 420);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && view->pendingRows() == 0, scaledMsecs(30000));
    QCOMPARE(view->rowCount(), kept);
    // Two screens' worth of rows, not the share's.
    const int screens = 2 * 420 / GroupFileBox::rowHeight(view->font()) + 2;
    QVERIFY2(made <= screens, qPrintable(QString::number(made)));
    for (int i = 0; i < view->boxes().size(); ++i)
        QCOMPARE(view->boxes().at(i)->info().fileName, QStringLiteral("file%1.txt").arg(files - 1 - i));

    // The user goes to the end of the list.
    QScrollBar *bar = view->findChild<QScrollArea *>()->verticalScrollBar();
    QTest::keyClick(bar, Qt::Key_End);
    QCOMPARE(bar->value(), bar->maximum());
    // Nothing pending means that the rows due where the user looks are made, not that the whole
    // share has widgets.
    QTRY_VERIFY_WITH_TIMEOUT(view->pendingRows() == 0, scaledMsecs(10000));
    tick.stop();
    // The oldest file kept: file0 when all are kept, file7 when 7 too many were there.
    QCOMPARE(view->boxes().last()->info().fileName, QStringLiteral("file%1.txt").arg(files - kept));
    QVERIFY(view->boxes().last()->isVisibleTo(view));
    // The jump to the end may cost as much again as the first view, but not the rows in between.
    QVERIFY2(made <= 2 * screens, qPrintable(QString::number(made)));
    QVERIFY2(*std::max_element(madePerTurn.begin(), madePerTurn.end()) <= GroupFileView::RowsPerTurn,
             qPrintable(QString::number(*std::max_element(madePerTurn.begin(), madePerTurn.end()))));

    // The label exists even when nothing was cut and is then hidden, so it is looked up in both
    // cases.
    auto *line = view->findChild<QLabel *>(QStringLiteral("cutLine"));
    QVERIFY(line);
    QCOMPARE(line->isVisible(), kept < files);
    QCOMPARE(line->textFormat(), Qt::PlainText);
    if (kept < files) {
        QCOMPARE(line->text(), QStringLiteral("Only the newest %1 of the %2 files are listed").arg(kept).arg(files));
        view->grab().save(screenshotFolder() + QStringLiteral("/groupfiles_cut.png"));
    }
}

// A status of 0 leaves the server working, and an empty answer sets no raw reply, so each row
// causes one fault. The refused list comes with HTTP 200, and the server's own words are shown
// instead of the general message.
void TestGroupFiles::listFailures_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("server error") << 500 << QByteArray() << "The file list could not be loaded";
    QTest::newRow("not JSON") << 0 << QByteArray("<html>busy</html>") << "The file list could not be loaded";
    QTest::newRow("refused") << 0 << QByteArray(R"({"err_code":9,"err_msg":"storage closed"})") << "storage closed";
}

void TestGroupFiles::listFailures()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    web().setApiFailure(httpStatus);
    if (!answer.isEmpty())
        web().setRawAnswer(QStringLiteral("/api/pan/list_by_group.html"), 200, answer);
    GroupFileView *view = openPanel();
    QVERIFY(view);
    QCOMPARE(view->listError(), message);
    QVERIFY(view->boxes().isEmpty());
    QCOMPARE(view->capacityBar()->value(), 0);
    // Without a list the limits are unknown, so an upload repeats the reason why the list failed
    // and goes no further.
    view->onUpload();
    QCOMPARE(m_session.boxes, QStringList{message});
}

// The limits are 2 files and 1 MB for each. The storage rows start with 10 bytes used of 1010:
// 1000 more fill it exactly and are taken, 1001 more make 1011 and are refused.
void TestGroupFiles::uploadLimits_data()
{
    QTest::addColumn<int>("filesThere");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<quint64>("rootSize");
    QTest::addColumn<QString>("refusal");
    const int mb = 1048576;
    QTest::newRow("count reached") << 2 << 10 << quint64(100000) << "The maximum number of files is reached";
    QTest::newRow("exactly the size limit") << 0 << mb << quint64(10 * mb) << "";
    QTest::newRow("one byte over the size limit") << 0 << mb + 1 << quint64(10 * mb) << "The file size exceeds the limit";
    QTest::newRow("fills the storage exactly") << 1 << 1000 << quint64(1010) << "";
    QTest::newRow("one byte over the storage") << 1 << 1001 << quint64(1010) << "Insufficient storage space";
}

void TestGroupFiles::uploadLimits()
{
    QFETCH(int, filesThere);
    QFETCH(int, fileSize);
    QFETCH(quint64, rootSize);
    QFETCH(QString, refusal);
    for (int i = 0; i < filesThere; ++i)
        store().addFile(m_group, QStringLiteral("there%1").arg(i), QByteArray(10, 'x'), m_other, 1000000);
    // Must come before openPanel, since the panel learns its limits from the list reply.
    store().setLimits(m_group, limits(rootSize, 2, 1));
    const QString path = write(QStringLiteral("upload.bin"), QByteArray(fileSize, 'u'));
    bool asked = false;
    GroupFileView::setFileChooser([&](QWidget *) {
        asked = true;
        return path;
    });
    GroupFileView *view = openPanel();
    QVERIFY(view);
    view->onUpload();
    // The count is checked before the dialog opens.
    QCOMPARE(asked, filesThere < 2);
    if (!refusal.isEmpty()) {
        QCOMPARE(m_session.boxes, QStringList{refusal});
        // A refused file leaves no row behind.
        QCOMPARE(view->boxes().size(), filesThere);
        return;
    }
    // The row is there as soon as onUpload returns, before the server has answered.
    QCOMPARE(view->boxes().size(), filesThere + 1);
    // A guarded pointer, because the row could be deleted while the event loop runs in the wait
    // below.
    QPointer<GroupFileBox> row = view->boxes().first();
    QTRY_VERIFY_WITH_TIMEOUT(row && !row->isTransferring(), scaledMsecs(10000));
    QVERIFY(m_session.boxes.isEmpty());
    QCOMPARE(view->usedSize(), quint64(10 * filesThere + fileSize));
    QCOMPARE(store().files(m_group).size(), filesThere + 1);
}

void TestGroupFiles::uploadRoundTrip()
{
    // A name with a quote and a line break must not break the part header.
    const QString name = QStringLiteral("plan \"v2\"\n第二版.txt");
    // The line ends and the text that looks like a boundary must arrive unchanged, which shows
    // that the file's bytes are passed through as they are.
    const QByteArray contents = "shared contents\r\n--not a boundary--\r\n";
    const QString path = write(name, contents);
    QVERIFY(!path.isEmpty());
    GroupFileView::setFileChooser([&](QWidget *) { return path; });
    GroupFileView *view = openPanel();
    QVERIFY(view);
    view->onUpload();
    QCOMPARE(view->boxes().size(), 1);
    QPointer<GroupFileBox> row = view->boxes().first();
    QVERIFY(row->isTransferring());
    // A child of a hidden window never counts as visible, so the bar is judged only when the panel
    // itself is shown.
    QVERIFY(row->progressBar()->isVisible() || !view->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(row && !row->isTransferring(), scaledMsecs(10000));

    const WebServer::Request request = lastRequest(QStringLiteral("/api/pan/upload_by_group.html"));
    QCOMPARE(request.status, 200);
    const QByteArray boundary = boundaryOf(request);
    // In the header the quote becomes %22 and the line break %0A, while the other characters go as
    // UTF-8. The store must then hold the original name again.
    QCOMPARE(request.body, form(boundary, {{"group_id", m_group.toUtf8()}}) + "--" + boundary
                               + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\""
                               + QStringLiteral("plan %22v2%22%0A第二版.txt").toUtf8()
                               + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + contents + "\r\n--"
                               + boundary + "--\r\n");
    const QList<GroupFileStore::File> stored = store().files(m_group);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().name, name);
    QCOMPARE(stored.first().data, contents);

    QCOMPARE(row->info().fileId, stored.first().id);
    QCOMPARE(row->actionButton()->text(), QStringLiteral("Open"));
    // Once a local copy is known, the row offers to open it and hides "save as".
    QVERIFY(!row->saveAsAction()->isVisible());
    QVERIFY(row->isRecorded());
    QCOMPARE(row->localPath(), path);
    QCOMPARE(view->usedSize(), quint64(contents.size()));
    // One upload makes one stored row, which ties the server's file id to the local path. The
    // second next() shows there is no other.
    QSqlQuery query(QStringLiteral("SELECT File_Web_ID, Group_ID, Local_Path FROM vel_GroupShare"), UserDatabase::connection());
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), stored.first().id);
    QCOMPARE(query.value(1).toString(), m_group);
    QCOMPARE(query.value(2).toString(), path);
    QVERIFY(!query.next());

    // "Download again" fetches the upload from the address its reply gave.
    row->onReDown();
    QVERIFY(row->isTransferring());
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(10000));
    QCOMPARE(m_session.boxes, QStringList());
    QCOMPARE(readFile(path), contents);

    // The same file listed anew has the same address and opens the upload.
    const QString uploadedUrl = row->info().url;
    // The address is copied before this, since the row goes with its panel. The new panel has
    // nothing but the list and the stored row to go by, and must still offer "Open" without
    // fetching the file.
    delete view;
    view = openPanel();
    QVERIFY(view);
    QCOMPARE(view->boxes().size(), 1);
    QCOMPARE(view->boxes().first()->info().url, uploadedUrl);
    QCOMPARE(view->boxes().first()->actionButton()->text(), QStringLiteral("Open"));
    view->boxes().first()->onDownload();
    QCOMPARE(m_opened, QStringList{path});
}

// The first three rows come with HTTP 200 and differ in what the answer says. In the last, 201 is
// Qt's number for a denied access, QNetworkReply::ContentAccessDenied, not the HTTP status 403.
void TestGroupFiles::uploadAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("refused by the server") << 200 << QByteArray(R"({"err_code":4,"err_msg":"the group storage is full"})")
                                           << QStringList{"Upload failed: the group storage is full"};
    QTest::newRow("refused without a word") << 200 << QByteArray(R"({"err_code":4})")
                                            << QStringList{"Upload failed: the server refused it"};
    QTest::newRow("not JSON") << 200 << QByteArray("OK")
                              << QStringList{"The server's answer to the upload could not be read"};
    QTest::newRow("HTTP error") << 403 << QByteArray("{}") << QStringList{"Upload failed(201)"};
}

// Goes through three failed uploads in two panels. The first checks the message; the other two
// share a panel with a limit of one file and show that a failed row takes up none of that limit.
void TestGroupFiles::uploadAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, messages);
    web().setRawAnswer(QStringLiteral("/api/pan/upload_by_group.html"), status, answer);
    const QString path = write(QStringLiteral("a.txt"), "abc");
    GroupFileView::setFileChooser([&](QWidget *) { return path; });
    GroupFileView *view = openPanel();
    QVERIFY(view);
    view->onUpload();
    QPointer<GroupFileBox> row = view->boxes().first();
    // The row stays and says why, in the panel's box too.
    QTRY_VERIFY_WITH_TIMEOUT(row->hasFailedUpload(), scaledMsecs(10000));
    QCOMPARE(QStringList{row->failureText()}, messages);
    QCOMPARE(m_session.boxes, messages);
    // A failed upload is not a file of the group: the count limit ignores it.
    store().setLimits(m_group, limits(100000, 1, 1));
    // The lower limit takes effect only with a new list, so the panel is opened anew.
    delete view;
    view = openPanel();
    QVERIFY(view);
    view->onUpload();
    row = view->boxes().first();
    QTRY_VERIFY_WITH_TIMEOUT(row->hasFailedUpload(), scaledMsecs(10000));
    // Emptied so that the comparison further down sees the message of the second upload alone.
    m_session.boxes.clear();
    view->onUpload();
    QCOMPARE(view->boxes().size(), 2);
    // A new upload goes to the top, so the older failure is now the lower row.
    QPointer<GroupFileBox> second = view->boxes().first();
    QTRY_VERIFY_WITH_TIMEOUT(second->hasFailedUpload(), scaledMsecs(10000));
    QCOMPARE(m_session.boxes, messages);
    // On a failed row this button dismisses it. The row goes a little later, hence the wait on the
    // guarded pointer; the other failed row must stay.
    QTest::mouseClick(row->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!row);
    QCOMPARE(view->boxes().size(), 1);
    QCOMPARE(view->usedSize(), quint64(0));
    QVERIFY(!QSqlQuery(QStringLiteral("SELECT * FROM vel_GroupShare"), UserDatabase::connection()).next());
}

// The server's name is cut to its last path part and loses a leading point. If nothing is left, as
// with "..", the file's id serves as the name. A clash puts the number before the ending, or at
// the end of a name without one.
void TestGroupFiles::downloadNames_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("already"); // a file already in the download folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "report.doc" << "" << "report.doc";
    QTest::newRow("clash") << "report.doc" << "report.doc" << "report(1).doc";
    QTest::newRow("clash without a point") << "README" << "README" << "README(1)";
    QTest::newRow("climbing out") << "../../evil.txt" << "" << "evil.txt";
    QTest::newRow("absolute") << "/etc/cron.d/job" << "" << "job";
    QTest::newRow("hidden") << ".profile" << "" << "profile";
    QTest::newRow("nothing left") << ".." << "" << "<id>";
}

void TestGroupFiles::downloadNames()
{
    QFETCH(QString, serverName);
    QFETCH(QString, already);
    QFETCH(QString, expected);
    const QString folder = AppSession::app()->settings()->downloadPath();
    // Emptied so that the count of entries further down is exact.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    if (!already.isEmpty()) {
        QFile old(folder + QLatin1Char('/') + already);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const GroupFileStore::File file = store().addFile(m_group, serverName, "downloaded", m_other, 1000000);
    // The id isn't known before the store has taken the file, so the data row can only hold a
    // placeholder.
    if (expected == QLatin1String("<id>"))
        expected = file.id;
    GroupFileView *view = openPanel();
    QVERIFY(view);
    GroupFileBox *row = view->boxes().first();
    row->onDownload();
    QVERIFY(row->isTransferring());
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(10000));
    QVERIFY(m_session.boxes.isEmpty());

    const QString target = folder + QLatin1Char('/') + expected;
    QCOMPARE(row->localPath(), target);
    QCOMPARE(readFile(target), QByteArray("downloaded"));
    // Saved for the user: his umask, not the program's owner-only one.
    QCOMPARE(permissionsOf(target), mode_t(0644));
    if (!already.isEmpty())
        QCOMPARE(readFile(folder + QLatin1Char('/') + already), QByteArray("old"));
    // Nothing else was written, and no temporary file is left.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), already.isEmpty() ? 1 : 2);
    QCOMPARE(row->actionButton()->text(), QStringLiteral("Open"));
    QVERIFY(row->openFolderAction()->isVisible() && !row->saveAsAction()->isVisible());
    QSqlQuery query(QStringLiteral("SELECT Local_Path FROM vel_GroupShare"), UserDatabase::connection());
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), target);
    QVERIFY(!query.next());

    // With a local copy there, the same call opens the file and fetches nothing.
    row->onDownload();
    QCOMPARE(m_opened, QStringList{target});
    // Downloaded again: the stored row is updated, not doubled.
    row->onReDown();
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(10000));
    QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM vel_GroupShare"), UserDatabase::connection());
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
}

// Saves over an existing file twice, first with a download that fails and then with one that
// succeeds. The old content may go only when the new file is complete.
void TestGroupFiles::saveAsKeepsTheOldFileUntilDone()
{
    const QString target = write(QStringLiteral("chosen/keep.txt"), "precious");
    // Returns the path only for the expected caption. A dialog opened for another purpose would
    // get an empty path, and the test would fail.
    GroupFileBox::setSaveChooser([&](QWidget *, const QString &caption, const QString &) {
        return caption == QLatin1String("Save File") ? target : QString();
    });
    const GroupFileStore::File file = store().addFile(m_group, QStringLiteral("keep.txt"), "new bytes", m_other, 1000000);
    GroupFileView *view = openPanel();
    QVERIFY(view);
    GroupFileBox *row = view->boxes().first();

    // Gone from the server by now: the chosen file stays as it was.
    store().clear();
    row->onSaveAs();
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(10000));
    // 203 is Qt's number for a missing file, QNetworkReply::ContentNotFoundError.
    QCOMPARE(m_session.boxes, QStringList{QStringLiteral("Download failed(203)")});
    QCOMPARE(readFile(target), QByteArray("precious"));
    // One entry means that the failed download left no partial file beside the target.
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size(), 1);
    QVERIFY(row->localPath().isEmpty());
    QCOMPARE(row->actionButton()->text(), QStringLiteral("Download"));
    QVERIFY(row->actionButton()->isVisibleTo(row));

    // Back on the server: now it is replaced.
    store().addFile(m_group, file.name, file.data, m_other, file.created);
    // The file was added to the store anew, so the panel is reopened to take its record from a
    // fresh list.
    delete view;
    view = openPanel();
    QVERIFY(view);
    row = view->boxes().first();
    m_session.boxes.clear();
    row->onSaveAs();
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(10000));
    QVERIFY(m_session.boxes.isEmpty());
    QCOMPARE(readFile(target), QByteArray("new bytes"));
    QCOMPARE(row->localPath(), target);
    QCOMPARE(permissionsOf(target), mode_t(0644));
}

// A 204 counts as success by its status, so it is the size that gives it away: 0 bytes instead of
// 1000. The 302 is refused for its status, before any size matters.
void TestGroupFiles::downloadNotWholeKeepsTheGoodCopy_data()
{
    QTest::addColumn<int>("how"); // 0: 10 bytes, else the status of an empty answer
    QTest::addColumn<QString>("why");
    QTest::newRow("10 of 1,000 bytes")
        << 0 << QStringLiteral("Download failed: the server sent less than the file's listed size (1000B)");
    QTest::newRow("204, empty") << 204
                                << QStringLiteral("Download failed: the server sent less than the file's listed size (1000B)");
    QTest::newRow("302") << 302
                         << QStringLiteral("Download failed: the server answered with status 302 instead of the file");
}

// A download is the file only with a 2xx status and the listed size; "Download
// again" replaces a good copy only with a whole new one, and the row says
// what went wrong.
void TestGroupFiles::downloadNotWholeKeepsTheGoodCopy()
{
    QFETCH(int, how);
    QFETCH(QString, why);
    constexpr int Listed = 1000;
    const QByteArray good(Listed, 'g');
    const QString folder = AppSession::app()->settings()->downloadPath();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // The listed size stays 1000 through both downloads, while the bytes served at the address
    // change in between.
    listOneFile(Listed);
    web().setFile(QStringLiteral("/files/report.pdf"), good);
    GroupFileView *view = openPanel();
    QVERIFY(view);
    // Wide enough for the whole failure line.
    view->resize(800, 300);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    GroupFileBox *row = view->boxes().first();
    // The first download is whole and puts the good copy in place that the second must not harm.
    QTest::mouseClick(row->actionButton(), Qt::LeftButton, {}, QPoint(4, row->actionButton()->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(10000));
    const QString copy = folder + QStringLiteral("/report.pdf");
    QCOMPARE(readFile(copy), good);
    QVERIFY(row->failureText().isEmpty());

    // The same file, fetched before the server's fault, answers short, empty
    // or elsewhere: never the file.
    web().removeFile(QStringLiteral("/files/report.pdf"));
    if (how == 0)
        web().setFile(QStringLiteral("/files/report.pdf"), "0123456789");
    else if (how == 302)
        web().setRedirect(QStringLiteral("/files/report.pdf"), web().baseUrl().toUtf8() + "/files/other.pdf");
    else
        web().setEmptyAnswer(QStringLiteral("/files/report.pdf"), how);
    if (how != 0)
        web().setFile(QStringLiteral("/files/other.pdf"), good);
    // A guard, because a failed comparison returns from the test at once and the empty answer must
    // not stay on the server.
    const auto forget = qScopeGuard([this] {
        web().setEmptyAnswer(QStringLiteral("/files/report.pdf"), 0);
    });
    row->onReDown();
    QVERIFY(row->isTransferring());
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(10000));

    QCOMPARE(row->failureText(), why);
    // The row's second line shows the reason uncut, which is why the panel was made 800 wide.
    QCOMPARE(row->textLayout().secondText, why);
    QCOMPARE(m_session.boxes, QStringList{why});
    QCOMPARE(readFile(copy), good);
    // Comparing the names, hidden ones included, rules out both a temporary file and a numbered
    // second copy.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.pdf")});
    // The failed attempt must leave the row's tie to the old copy alone, so the user can still
    // open it.
    QCOMPARE(row->localPath(), copy);
    QVERIFY(row->isRecorded());
    QCOMPARE(row->actionButton()->text(), QStringLiteral("Open"));
    QVERIFY(row->actionButton()->isVisibleTo(row));
    if (how == 0)
        view->grab().save(screenshotFolder() + QStringLiteral("/groupfiles_download_short.png"));
}

void TestGroupFiles::failedUploadSaysWhyInItsRow_data()
{
    QTest::addColumn<int>("fault"); // a WebServer::UploadFault, or -1: an answer past its bound
    QTest::addColumn<QString>("why"); // empty where the network layer words it
    QTest::newRow("early answer") << int(WebServer::UploadFault::EarlyAnswer) << QString();
    QTest::newRow("answer too long") << -1 << QStringLiteral("Upload failed: the server's answer was too long");
    QTest::newRow("no answer in time") << int(WebServer::UploadFault::Silent)
                                       << QStringLiteral("Upload failed: the server did not answer in time");
    QTest::newRow("reset") << int(WebServer::UploadFault::Reset)
                           << QStringLiteral("Upload failed: the connection closed before the server answered");
}

// An upload that fails stays in its row, which says why, until the user lets
// it go; its body went once, whatever the connection did.
void TestGroupFiles::failedUploadSaysWhyInItsRow()
{
    QFETCH(int, fault);
    QFETCH(QString, why);
    steppedNow = 0;
    // The time limits of replies now follow steppedNow, so a stall can be played through without
    // waiting for it. The guard puts the real clock back on any way out, or later tests would run
    // with a clock that stands still.
    BoundedReply::setClock([] { return steppedNow; });
    const auto realClock = qScopeGuard([] { BoundedReply::setClock(nullptr); });
    const QString uploadPath = QString::fromLatin1(GroupFileRequests::UploadPath);
    // The answer is valid JSON with a message of 102400 characters, so it is its length that must
    // end the upload and not its form.
    if (fault < 0)
        web().setRawAnswer(uploadPath, 200, "{\"err_msg\":\"" + QByteArray(100 * 1024, 'x') + "\"}");
    else
        web().setUploadFault(uploadPath, WebServer::UploadFault(fault));
    // The limit of 1 MB set by init would refuse the file of 5242880 bytes before it was sent;
    // this allows 10 MB for a file and 100 MB in all.
    store().setLimits(m_group, limits(100 << 20, 20, 10));
    // More than the socket buffers take before the server reads.
    const QString path = write(QStringLiteral("big.bin"), QByteArray(5 << 20, 'b'));
    GroupFileView::setFileChooser([&](QWidget *) { return path; });
    GroupFileView *view = openPanel();
    QVERIFY(view);
    // Wide enough for the whole failure line.
    view->resize(800, 300);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTest::mouseClick(view->uploadButton(), Qt::LeftButton);
    QCOMPARE(view->boxes().size(), 1);
    QPointer<GroupFileBox> row = view->boxes().first();
    if (fault == int(WebServer::UploadFault::Silent)) {
        // Stepping the clock earlier would catch the upload while it is still sending. The case is
        // about a server that has the whole body and then says nothing.
        QTRY_COMPARE_WITH_TIMEOUT(web().bodiesReceived(uploadPath), 1, scaledMsecs(20000));
        // Stall windows pass with nothing moving.
        for (int i = 0; i < 10 && row && !row->hasFailedUpload(); ++i) {
            // Moves the clock by a whole stall window and has the running replies checked at once.
            // The events let the failure reach the row, which ends the loop; after ten windows the
            // wait below decides.
            steppedNow += FieldBounds::WebStallMsecs;
            BoundedReply::checkTimes();
            QCoreApplication::processEvents();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(row && row->hasFailedUpload(), scaledMsecs(20000));

    const QString said = row->failureText();
    // The early answer's wording belongs to the network layer, so only its beginning is fixed.
    if (why.isEmpty())
        QVERIFY2(said.startsWith(QLatin1String("Upload failed")), qPrintable(said));
    else
        QCOMPARE(said, why);
    QCOMPARE(row->textLayout().secondText, said);
    QCOMPARE(row->toolTip(), said);
    // The panel's box, not a child of the row.
    QCOMPARE(m_session.boxes, QStringList{said});
    QVERIFY(!row->isTransferring());
    // What remains to do with a failed upload is to dismiss it, so the action button gives way to
    // the cancel button.
    QVERIFY(row->cancelButton()->isVisibleTo(row));
    QVERIFY(!row->actionButton()->isVisibleTo(row));
    QCOMPARE(view->boxes().size(), 1);
    // The size of a failed upload must not count as used storage.
    QCOMPARE(view->usedSize(), quint64(0));
    QVERIFY(store().files(m_group).isEmpty());
    QVERIFY(!QSqlQuery(QStringLiteral("SELECT * FROM vel_GroupShare"), UserDatabase::connection()).next());
    // Sent once: no second request, no second body.
    if (fault < 0) {
        // The raw answer is counted among the ordinary requests, while the upload faults have
        // counters of their own. The body count may be 0, because a fault can end the connection
        // before the whole body is in.
        int uploads = 0;
        for (const WebServer::Request &r : web().requests())
            uploads += r.path == uploadPath;
        QCOMPARE(uploads, 1);
    } else {
        QCOMPARE(web().headsReceived(uploadPath), 1);
        QVERIFY(web().bodiesReceived(uploadPath) <= 1);
    }
    if (fault == int(WebServer::UploadFault::Reset))
        view->grab().save(screenshotFolder() + QStringLiteral("/groupfiles_upload_failed.png"));

    // The user lets it go.
    QTest::mouseClick(row->cancelButton(), Qt::LeftButton);
    // The row is deleted a little after the click. The row count then shows that the list has let
    // go of it as well, not just the widget.
    QTRY_VERIFY(!row);
    QVERIFY(view->boxes().isEmpty());
    QCOMPARE(view->rowCount(), 0);
}

// Three answers are too large, in different ways: one without an end, one that announces its size,
// and one of 1048576 bytes that does end. The trickle never gets too large, so only time can stop
// it, and its message carries Qt's timeout number.
void TestGroupFiles::hostileDownloadStopsAtItsListedSize_data()
{
    QTest::addColumn<int>("how"); // a WebServer::Hostile, or -1: a plain answer of 1 MiB
    QTest::addColumn<QString>("box");
    const QString tooLarge = QStringLiteral("Download failed: the server sent more than the file's listed size (1000B)");
    QTest::newRow("endless") << int(WebServer::Hostile::Endless) << tooLarge;
    QTest::newRow("10 GiB announced") << int(WebServer::Hostile::HugeLength) << tooLarge;
    QTest::newRow("1 MiB, announced") << -1 << tooLarge;
    // A byte a second: given up when its stall window has passed.
    QTest::newRow("trickle") << int(WebServer::Hostile::Trickle)
                             << QStringLiteral("Download failed(%1)").arg(int(QNetworkReply::TimeoutError));
}

// A file listed as 1,000 bytes whose server sends on, or trickles: the
// download stops a little past the listed size, or in time, leaves nothing in
// the download folder and tells the user why.
void TestGroupFiles::hostileDownloadStopsAtItsListedSize()
{
    QFETCH(int, how);
    QFETCH(QString, box);
    steppedNow = 0;
    BoundedReply::setClock([] { return steppedNow; });
    const auto realClock = qScopeGuard([] { BoundedReply::setClock(nullptr); });
    constexpr quint64 Listed = 1000;
    const QString folder = AppSession::app()->settings()->downloadPath();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // The panel is told 1000 bytes, and that number is what the download must hold the server to.
    listOneFile(Listed);
    if (how < 0)
        web().setFile(QStringLiteral("/files/report.pdf"), QByteArray(1 << 20, 'p'));
    else
        web().setHostile(QStringLiteral("/files/report.pdf"), WebServer::Hostile(how));
    GroupFileView *view = openPanel();
    QVERIFY(view);
    GroupFileBox *row = view->boxes().first();
    QVERIFY(QTest::qWaitForWindowExposed(view));

    QTest::mouseClick(row->actionButton(), Qt::LeftButton, {}, QPoint(4, row->actionButton()->height() / 2));
    QVERIFY(row->isTransferring());
    // The download is a child of the row while it runs. It is connected before the event loop runs
    // again, so no progress is missed.
    auto *download = row->findChild<GroupFileDownload *>();
    QVERIFY(download);
    qint64 mostTaken = 0;
    connect(download, &GroupFileDownload::progress, this, [&mostTaken](qint64 done) { mostTaken = qMax(mostTaken, done); });
    // Waits for the first byte, so that the transfer has really begun, and then lets one stall
    // window pass at once.
    if (how == int(WebServer::Hostile::Trickle)) {
        QTRY_VERIFY(mostTaken > 0);
        steppedNow += FieldBounds::WebStallMsecs;
        BoundedReply::checkTimes();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!row->isTransferring(), scaledMsecs(20000));

    QCOMPARE(m_session.boxes, QStringList{box});
    QCOMPARE(row->failureText(), box);
    // What was taken may pass the 1000 bytes by the slack at most.
    QVERIFY2(mostTaken <= qint64(Listed) + FieldBounds::SharedFileSlack, qPrintable(QString::number(mostTaken)));
    // Neither the file nor its temporary copy.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(row->localPath().isEmpty());
    QCOMPARE(row->actionButton()->text(), QStringLiteral("Download"));
    QVERIFY(row->actionButton()->isVisibleTo(row));
    if (how == int(WebServer::Hostile::Endless))
        view->grab().save(screenshotFolder() + QStringLiteral("/groupfiles_download_refused.png"));
    // The plain answer isn't one of the hostile ones, so the server keeps no counters for it.
    if (how >= 0) {
        QTRY_COMPARE(web().hostileClosed(), 1);
        const qint64 SocketBuffers = loopbackBufferBytes();
        // A server can count as sent what merely sits in the socket buffers. A total within their
        // size shows that the client stopped taking data and hung up instead of draining the
        // stream.
        QVERIFY2(web().hostileBytesSent() <= SocketBuffers, qPrintable(QString::number(web().hostileBytesSent())));
    }
    QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM vel_GroupShare"), UserDatabase::connection());
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 0);
}

void TestGroupFiles::hostileListIsRefused_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("endless") << int(WebServer::Hostile::Endless);
    QTest::newRow("10 GiB announced") << int(WebServer::Hostile::HugeLength);
}

// A list that never ends is refused once it passes what any listing keeps,
// while it comes.
void TestGroupFiles::hostileListIsRefused()
{
    QFETCH(int, how);
    // The answer starts like a real list, so it can't be turned down for its first bytes.
    web().setHostile(QString::fromLatin1(GroupFileRequests::ListPath), WebServer::Hostile(how), "{\"list\":[");
    GroupFileView *view = openPanel();
    QVERIFY(view);
    QCOMPARE(view->listError(), QStringLiteral("The file list could not be loaded"));
    QVERIFY(view->boxes().isEmpty());
    QTRY_COMPARE(web().hostileClosed(), 1);
    const qint64 SocketBuffers = loopbackBufferBytes();
    // The client may read up to the reply bound, and the socket buffers may hold more that the
    // server counts as sent, so the two are added.
    QVERIFY2(web().hostileBytesSent() <= FieldBounds::SharedFilesReplyBytes + SocketBuffers,
             qPrintable(QString::number(web().hostileBytesSent())));
}

// Removes an own file, which the server allows, and then another member's, which it refuses.
void TestGroupFiles::removal()
{
    store().addFile(m_group, QStringLiteral("mine.txt"), QByteArray(100, 'm'), ownId(), 2000000);
    store().addFile(m_group, QStringLiteral("theirs.txt"), QByteArray(50, 't'), m_other, 1000000);
    GroupFileView *view = openPanel();
    QVERIFY(view);
    QCOMPARE(view->usedSize(), quint64(150));
    QPointer<GroupFileBox> mine = rowOf(view, QStringLiteral("mine.txt"));
    QPointer<GroupFileBox> theirs = rowOf(view, QStringLiteral("theirs.txt"));
    QVERIFY(mine && theirs);

    mine->onRemove();
    QTRY_VERIFY_WITH_TIMEOUT(!mine, scaledMsecs(10000));
    const WebServer::Request request = lastRequest(QStringLiteral("/api/pan/del_file.html"));
    const QByteArray boundary = boundaryOf(request);
    // The id is taken from the request itself, so this line checks the layout of the body. That
    // the right file went is shown by the row that disappears.
    QCOMPARE(request.body, form(boundary, {{"file_id", request.fields.value(QStringLiteral("file_id"))}}).chopped(1)
                               + "\r\n--" + boundary + "--\r\n");
    QCOMPARE(view->boxes().size(), 1);
    QCOMPARE(store().files(m_group).size(), 1);
    // The space the file took is free again.
    QCOMPARE(view->usedSize(), quint64(50));
    // 150 - 100 leaves 50 bytes, and 100000 / 1024 = 97.66.
    QCOMPARE(view->capacityText(), QStringLiteral("50B/97.66K"));

    // The server refuses an ordinary member; the row stays.
    theirs->onRemove();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.boxes.size(), 1, scaledMsecs(10000));
    QCOMPARE(m_session.boxes.first(), QStringLiteral("Remove file failed(only the uploader or an administrator may remove it)"));
    QVERIFY(theirs);
    // Space is given back only when the server has agreed to the removal.
    QCOMPARE(view->usedSize(), quint64(50));
}

// The panel belongs to the group and not to the page: a second call must bring back the same one
// without asking the server again.
void TestGroupFiles::groupPageOpensOnePanel()
{
    store().addFile(m_group, QStringLiteral("page.txt"), "1", m_other, 1000000);
    GroupChatDialog page(m_group, *AppSession::app()->chatManager());
    page.onShareFile();
    GroupFileView *view = GroupFileView::panel(m_group);
    QVERIFY(view);
    QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(view->isAdmin(), page.ownRole() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), scaledMsecs(5000));
    // The same pointer and a single list request together show that the open panel was reused.
    page.onShareFile();
    QCOMPARE(GroupFileView::panel(m_group), view);
    int lists = 0;
    for (const WebServer::Request &r : web().requests())
        lists += r.path == QLatin1String("/api/pan/list_by_group.html");
    QCOMPARE(lists, 1);
    QCOMPARE(view->windowTitle(), AppSession::directory()->groupManager()->groupData(m_group)->name());

    view->resize(360, 420);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    view->grab().save(folder + QStringLiteral("/groupfiles.png"));

    // Closing deletes the panel and its entry; opening again lists anew.
    QPointer<GroupFileView> closed = view;
    view->close();
    // Deletion on close happens later, from the event loop, so it is waited for. After that the
    // lookup must give null and not a stale pointer.
    QTRY_VERIFY(!closed);
    QVERIFY(!GroupFileView::panel(m_group));
    page.onShareFile();
    QVERIFY(GroupFileView::panel(m_group));
    GroupFileView *again = GroupFileView::panel(m_group);
    QTRY_VERIFY_WITH_TIMEOUT(!again->isLoading() && again->pendingRows() == 0, scaledMsecs(5000));
    QCOMPARE(again->boxes().size(), 1);
}

// Shrinks the panel to its minimum size and checks that the texts fit their places. The four rows
// cover a short name, a date from another year, a name that can't fit, and a row that came from an
// upload instead of the list.
void TestGroupFiles::narrowPanelShowsTextsWhole()
{
    const QString longName = QStringLiteral("a file name far longer than any row of the panel has room for.txt");
    // The store takes microseconds, so the milliseconds are multiplied by 1000.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    const QDateTime lastYear = QDateTime::currentDateTime().addYears(-1);
    store().addFile(m_group, QStringLiteral("pic1.png"), "1", m_other, now);
    store().addFile(m_group, QStringLiteral("Quarterly report.docx"), "22", m_other, lastYear.toMSecsSinceEpoch() * 1000);
    store().addFile(m_group, longName, "333", m_other, now);
    const QString path = write(QStringLiteral("upload.txt"), "4444");
    GroupFileView::setFileChooser([&](QWidget *) { return path; });
    GroupFileView *view = openPanel();
    QVERIFY(view);
    view->onUpload();
    QTRY_VERIFY_WITH_TIMEOUT(!view->boxes().first()->isTransferring(), scaledMsecs(10000));
    view->resize(view->minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Lets the new size reach the rows before their places are measured.
    QCoreApplication::processEvents();

    QCOMPARE(view->boxes().size(), 4);
    for (GroupFileBox *row : view->boxes()) {
        const QString name = row->info().fileName;
        const GroupFileBox::TextLayout texts = row->textLayout();
        const QFontMetrics metrics = row->fontMetrics();
        // Measures the text as it is drawn, after shortening, against the place it is given.
        QVERIFY2(metrics.horizontalAdvance(texts.firstText) <= texts.first.width(), qPrintable(name));
        QVERIFY2(metrics.horizontalAdvance(row->timeText()) <= texts.time.width(), qPrintable(row->timeText()));
        QVERIFY(metrics.horizontalAdvance(texts.secondText) <= texts.second.width());
        QVERIFY(metrics.height() <= texts.first.height() && metrics.height() <= texts.time.height());
        // Only the long name may be shortened, which the ellipsis U+2026 shows. The others must
        // appear whole with their size, as in "pic1.png(1B)".
        if (name == longName)
            QVERIFY(texts.firstText.contains(QChar(0x2026)));
        else
            QCOMPARE(texts.firstText, name + QStringLiteral("(%1)").arg(row->sizeText()));
        QCOMPARE(texts.secondText, row->info().createUserName);
        // Nothing overlaps, and everything stays inside the row.
        const QList<QRect> boxes{texts.first, texts.second, texts.time, row->actionButton()->geometry()};
        for (int i = 0; i < boxes.size(); ++i) {
            QVERIFY(row->rect().contains(boxes.at(i)));
            // Starting at i + 1 compares each pair once and no place with itself: 6 pairs for the
            // 4 places.
            for (int j = i + 1; j < boxes.size(); ++j)
                QVERIFY2(!boxes.at(i).intersects(boxes.at(j)), qPrintable(QStringLiteral("%1: %2 and %3").arg(name).arg(i).arg(j)));
        }
    }
    QCOMPARE(rowOf(view, QStringLiteral("upload.txt"))->timeText().size(), 11); // "MM-dd hh:mm"

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    view->grab().save(folder + QStringLiteral("/groupfiles_narrow.png"));
}

// The checks for mode 0644 in downloadNames and saveAsKeepsTheOldFileUntilDone depend on the umask
// in force when the tests run.
VEL_APP_TEST_MAIN_PREPARED(TestGroupFiles, startWithUserUmask())
#include "tst_groupfiles.moc"
