// The change-picture dialog against the test server's upload: what is sent
// (the five form fields, a PNG square of at most 170 pixels), what the
// opener reads once accepted, the refusals and the time-out, the checks on
// the chosen file, and the group variant. Saves the dialog with its crop
// selector, in English and Chinese, under screenshots/.

#include "Network/cdataencrypt.h"
#include "Data/datamanager.h"
#include "Data/webapplicationservice.h"
#include "Group/Engine/groupmanager.h"
#include "Tool/PersonInfoWidget/changeheadpicdialog.h"
#include "Tool/PersonInfoWidget/editpixmapwidget.h"
#include "Tool/qbasemessagebox.h"
#include "support/serversession.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Which picture uploads() chooses, and which page is in front when OK is clicked. The values
// travel through the data table as int, so the enum needs no metatype declaration.
enum Source { Boy, WideFile, WideFileOnDefaultPage };

} // namespace

// One logged-in session serves all the tests, and init() clears what a test may leave in it. The
// file chooser and the message boxes are replaced by handlers, so no modal window waits for a
// user: m_chosen is the file the next choice returns, and m_boxes collects the text of each box in
// order.
class TestChangeHeadPicDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void uploads_data();
    void uploads();
    void failures_data();
    void failures();
    void chosenFile_data();
    void chosenFile();
    void nothingChosenSendsNothing();
    void groupPicture();
    void screenshots();

private:
    QString file(const QString &name, const QImage &image);
    std::unique_ptr<ChangeHeadPicDialog> dialog(bool isPerson = true, const QString &id = QString());
    QList<WebServer::Request> sentUploads() const;

    std::unique_ptr<ServerSession> m_session;
    QTemporaryDir m_folder;
    QString m_chosen;
    QStringList m_boxes;
};

void TestChangeHeadPicDialog::initTestCase()
{
    m_session = std::make_unique<ServerSession>();
    QVERIFY(m_session->login());
    // The handler reads m_chosen at the moment of the click, so a test must set it before clicking
    // btn_uploadPic.
    ChangeHeadPicDialog::setFileChooser([this](QWidget *) { return m_chosen; });
    QBaseMessageBox::setAnswerHandler([this](QBaseMessageBox *box) {
        m_boxes << box->text();
        return int(QDialog::Accepted);
    });
}

void TestChangeHeadPicDialog::cleanupTestCase()
{
    // Both handlers capture this, so they are removed while the test object still exists.
    QBaseMessageBox::setAnswerHandler(nullptr);
    ChangeHeadPicDialog::setFileChooser(nullptr);
    m_session.reset();
}

void TestChangeHeadPicDialog::init()
{
    m_boxes.clear();
    m_chosen.clear();
    // Undoes the 500 that failures() sets, which would otherwise make the uploads of later tests
    // fail as well.
    m_session->server.web().setApiFailure(0);
    m_session->server.web().clearRequests();
}

// Saves the image as PNG in the temporary folder and returns its path. For a null image nothing is
// written and only the path comes back, which chosenFile() uses to write its own broken content
// there.
QString TestChangeHeadPicDialog::file(const QString &name, const QImage &image)
{
    const QString path = m_folder.filePath(name);
    if (!image.isNull())
        image.save(path, "PNG");
    return path;
}

std::unique_ptr<ChangeHeadPicDialog> TestChangeHeadPicDialog::dialog(bool isPerson, const QString &id)
{
    return std::make_unique<ChangeHeadPicDialog>(isPerson, id, nullptr, true,
                                                 ProfileServices{*m_session->manager(), nullptr});
}

// Picks the uploads out of the server's request log, so that other requests do not disturb the
// counts. The log is emptied by init(), so only requests of the current test row are seen.
QList<WebServer::Request> TestChangeHeadPicDialog::sentUploads() const
{
    QList<WebServer::Request> found;
    for (const WebServer::Request &request : m_session->server.web().requests()) {
        if (request.path == QLatin1String("/api/Common/upload.html"))
            found << request;
    }
    return found;
}

void TestChangeHeadPicDialog::uploads_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("side");

    // The default picture is sent at 85 pixels and not enlarged; 170 is the upper limit to which
    // the photo is reduced.
    QTest::newRow("a default picture at its own size") << int(Boy) << 85;
    QTest::newRow("a 1000 x 600 photo's selection") << int(WideFile) << 170;
    QTest::newRow("the whole photo from the default page") << int(WideFileOnDefaultPage) << 170;
}

void TestChangeHeadPicDialog::uploads()
{
    QFETCH(int, source);
    QFETCH(int, side);

    // Red, green and blue thirds: a squeezed square would show all three.
    QImage photo(1000, 600, QImage::Format_RGB32);
    photo.fill(Qt::green);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 200; ++x) {
            photo.setPixel(x, y, qRgb(255, 0, 0));
            // Mirrors the red columns: x = 0 paints column 999 and x = 199 paints column 800.
            // Green is left in columns 200 to 799, which is 600 wide and as wide as the photo is
            // high, so even the largest centred square holds nothing but green.
            photo.setPixel(999 - x, y, qRgb(0, 0, 255));
        }
    }
    m_chosen = file(QStringLiteral("photo.png"), photo);
    auto shown = dialog();
    QSignalSpy accepted(shown.get(), &QDialog::accepted);
    auto *pages = shown->findChild<QListWidget *>(QStringLiteral("listWidget"));
    if (source == Boy) {
        shown->findChild<QToolButton *>(QStringLiteral("btn_boyPic"))->click();
    } else {
        pages->setCurrentRow(ChangeHeadPicDialog::CustomPage);
        shown->findChild<QPushButton *>(QStringLiteral("btn_uploadPic"))->click();
        // The selector holds the photo scaled down with its proportions kept: 1000 x 600 times
        // 0.425 gives 425 x 255.
        QCOMPARE(shown->cropSelector()->image().size(), QSize(425, 255));
        // Going back to the default page without picking a picture there must not drop the photo;
        // it is still what OK sends.
        if (source == WideFileOnDefaultPage)
            pages->setCurrentRow(ChangeHeadPicDialog::DefaultPage);
    }
    shown->okButton()->click();
    // No second request while the first runs.
    QVERIFY(!shown->okButton()->isEnabled());
    // Checked straight after the click, before the event loop can deliver an answer. The wait
    // below then lets the request finish and the dialog close itself.
    QVERIFY(shown->upload()->isRunning());
    QTRY_COMPARE(accepted.count(), 1);
    QCOMPARE(shown->result(), int(QDialog::Accepted));

    const QList<WebServer::Request> sent = sentUploads();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().status, 200);
    const LoginValues &login = m_session->fixture.login;
    QCOMPARE(sent.first().fields.keys(),
             (QStringList{"app_id", "authen", "ssid", "uid", "uname"}));
    QCOMPARE(sent.first().fields.value("uid"), login.userId.toUtf8());
    // The digest covers application id, secret, site id and user id joined without separators, so
    // a change in their order changes the result.
    QCOMPARE(sent.first().fields.value("authen"),
             CDataEncrypt::sha256Hex((login.appId + login.appSecret + login.siteId + login.userId).toUtf8()));
    // The multipart body mixes text headers with binary PNG data. Latin-1 maps each byte to one
    // character, so the expression can search it without a decoding error.
    QVERIFY(QRegularExpression(QStringLiteral("filename=\"\\d{13,14}\\.png\"\r\nContent-Type: image/png\r\n"))
                .match(QString::fromLatin1(sent.first().body))
                .hasMatch());

    // The opener reads the server's reference and the square that went.
    QVERIFY(shown->headPath().startsWith(QLatin1String("/upload/head/")));
    QImage stored;
    // Fetches the stored bytes by the path the dialog reports, which proves that path and picture
    // belong together and that the data is PNG.
    QVERIFY(stored.loadFromData(m_session->server.web().uploaded(shown->headPath()), "PNG"));
    QCOMPARE(stored.size(), QSize(side, side));
    QCOMPARE(shown->headPixmap().size(), QSize(side, side));
    // Samples the middle row at x = 2, 85 and 167 for a side of 170. Had the whole photo been
    // squeezed into the square, the first would be red and the last blue.
    if (source != Boy) {
        // The centre of the photo, not squeezed: green from side to side.
        for (int x : {2, side / 2, side - 3})
            QCOMPARE(QColor(stored.pixel(x, side / 2)), QColor(Qt::green));
    }
    QVERIFY(m_boxes.isEmpty());
}

void TestChangeHeadPicDialog::failures_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("box");

    QTest::newRow("server refuses") << true << "Upload failed!";
    QTest::newRow("server does not answer") << false << "Upload failed: the server did not answer in time.";
}

void TestChangeHeadPicDialog::failures()
{
    QFETCH(bool, answers);
    QFETCH(QString, box);

    QTcpServer silent;
    // A reference into the shared fixture, so changing webServer redirects the dialog's upload.
    // The old address is kept as a copy.
    LoginValues &login = m_session->fixture.login;
    const QString webServer = login.webServer;
    // Restores the address even when a failed check returns early from the test; otherwise the
    // following tests would go on using the silent server.
    auto restore = qScopeGuard([&] { login.webServer = webServer; });
    if (answers) {
        m_session->server.web().setApiFailure(500);
    } else {
        // The socket listens but nothing reads from it or replies, so a connection can open and
        // only the time-out ends the request. Leaving the port out lets the system choose a free
        // one.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        login.webServer = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    }
    auto shown = dialog();
    // Keeps the unanswered case short. It has to be set before OK starts the upload.
    shown->upload()->setTimeout(300);
    QSignalSpy rejected(shown.get(), &QDialog::rejected);
    shown->findChild<QToolButton *>(QStringLiteral("btn_girlPic"))->click();
    shown->okButton()->click();
    QVERIFY(!shown->okButton()->isEnabled());
    QTRY_COMPARE(rejected.count(), 1);
    QCOMPARE(m_boxes, QStringList{box});
    // A failed upload leaves the path of the chosen default picture instead of a server reference.
    QCOMPARE(shown->headPath(), ChangeHeadPicDialog::WomanPicture);
    // OK is released again after a failure, although it was disabled during the request.
    QVERIFY(shown->okButton()->isEnabled());
}

void TestChangeHeadPicDialog::chosenFile_data()
{
    QTest::addColumn<QSize>("size"); // empty: a file that is no picture
    QTest::addColumn<QString>("box");

    QTest::newRow("20 x 20 is enough") << QSize(20, 20) << "";
    // This row and the next put one side below 20 at a time, so a check of only the width or only
    // the height would fail one of them.
    QTest::newRow("19 x 40 is too small") << QSize(19, 40) << "Image is too small!";
    QTest::newRow("40 x 19 is too small") << QSize(40, 19) << "Image is too small!";
    QTest::newRow("no picture") << QSize() << "Failed to load the image!";
}

void TestChangeHeadPicDialog::chosenFile()
{
    QFETCH(QSize, size);
    QFETCH(QString, box);

    // A default QSize is -1 x -1 and counts as empty, which marks the row for the broken file.
    if (size.isEmpty()) {
        m_chosen = file(QStringLiteral("broken.png"), QImage());
        QFile broken(m_chosen);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The name ends in .png and the content starts like a PNG signature, so the file is
        // refused only if it is really decoded.
        broken.write("\x89PNG not really");
    } else {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        m_chosen = file(QStringLiteral("chosen.png"), image);
    }
    auto shown = dialog();
    // Makes an earlier choice first, so that the refused rows have something to keep.
    shown->findChild<QToolButton *>(QStringLiteral("btn_boyPic"))->click();
    shown->findChild<QPushButton *>(QStringLiteral("btn_uploadPic"))->click();
    QCOMPARE(m_boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(shown->cropSelector()->hasImage(), box.isEmpty());
    // A refused file leaves the earlier choice.
    QCOMPARE(shown->headPath(), box.isEmpty() ? m_chosen : ChangeHeadPicDialog::ManPicture);
}

// OK is clicked twice without a usable picture: once in a fresh dialog, and once on the custom
// page, where the default picture chosen before does not count. In both cases the dialog stays
// open and no request goes out.
void TestChangeHeadPicDialog::nothingChosenSendsNothing()
{
    auto shown = dialog();
    shown->okButton()->click();
    // The default picture chosen, then the custom page without a photo.
    shown->findChild<QToolButton *>(QStringLiteral("btn_boyPic"))->click();
    shown->findChild<QListWidget *>(QStringLiteral("listWidget"))->setCurrentRow(ChangeHeadPicDialog::CustomPage);
    shown->okButton()->click();
    QVERIFY(!shown->upload()->isRunning());
    QVERIFY(shown->okButton()->isEnabled());
    // 0 is the result a QDialog starts with; an accepted dialog would give 1.
    QCOMPARE(shown->result(), 0);
    QVERIFY(sentUploads().isEmpty());
}

void TestChangeHeadPicDialog::groupPicture()
{
    const QString group = QStringLiteral("G-not-registered");
    auto shown = dialog(false, group);
    // QImage compares unequal when the formats differ, so both sides are converted to the same one
    // first.
    QCOMPARE(shown->preview().toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(QStringLiteral(":/images/Main/img_group.png")).convertToFormat(QImage::Format_ARGB32));
    // Opening the dialog for an unknown group must not add that group to the registry as a side
    // effect.
    QVERIFY(!m_session->manager()->groupManager()->groupRegistry().contains(group));

    QSignalSpy accepted(shown.get(), &QDialog::accepted);
    shown->findChild<QToolButton *>(QStringLiteral("btn_girlPic"))->click();
    shown->okButton()->click();
    QTRY_COMPARE(accepted.count(), 1);
    QVERIFY(shown->headPath().startsWith(QLatin1String("/upload/head/")));
    QCOMPARE(shown->headPixmap().size(), QSize(85, 85));
}

void TestChangeHeadPicDialog::screenshots()
{
    QImage photo(800, 600, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(0x7e, 0xc8, 0xf0));
    sky.setColorAt(1, QColor(0xf5, 0xe6, 0xc8));
    painter.fillRect(photo.rect(), sky);
    painter.setBrush(QColor(0x3c, 0x8d, 0x4f));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(400, 700), 520, 300);
    painter.setBrush(QColor(0xff, 0xd3, 0x4e));
    painter.drawEllipse(QPoint(560, 160), 70, 70);
    // Painting has to end before the image is saved and before the painter outlives its use of it.
    painter.end();
    m_chosen = file(QStringLiteral("landscape.png"), photo);

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    // Registers the translation resources by hand, which Qt needs when they are linked in from a
    // static library. It must come before the load from the resource path below.
    Q_INIT_RESOURCE(translations);
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        QTranslator translator;
        if (language != QLatin1String("en")) {
            QVERIFY(translator.load(QStringLiteral(":/Velmor5.qm")));
            // Installed before the dialog is built, so its texts are translated as they are set.
            // The dialog is declared after the translator and so is destroyed before it.
            QCoreApplication::installTranslator(&translator);
        }
        auto shown = dialog();
        shown->findChild<QListWidget *>(QStringLiteral("listWidget"))->setCurrentRow(ChangeHeadPicDialog::CustomPage);
        shown->findChild<QPushButton *>(QStringLiteral("btn_uploadPic"))->click();
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        // A selection moved off the centre, to show the shading around it.
        const QRectF selection = shown->cropSelector()->selection();
        const QPoint inside = selection.center().toPoint();
        QMouseEvent press(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // For a move, the button that caused the event is none, while the set of held buttons
        // contains the left one. A release is the reverse: the left button caused it and none is
        // held.
        QMouseEvent move(QEvent::MouseMove, inside + QPoint(60, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, inside + QPoint(60, 0), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QPoint corner = QPointF(selection.right(), selection.bottom()).toPoint();
        QMouseEvent cornerPress(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent cornerMove(QEvent::MouseMove, corner - QPoint(70, 0), Qt::NoButton, Qt::LeftButton,
                               Qt::NoModifier);
        QMouseEvent cornerRelease(QEvent::MouseButtonRelease, corner - QPoint(70, 0), Qt::LeftButton, Qt::NoButton,
                                  Qt::NoModifier);
        // The corner drag comes first because all points were computed from the original
        // selection: after a move by 60 pixels the corner would no longer be where cornerPress
        // aims. It narrows the selection, then the drag from the old centre shifts it to the
        // right.
        for (QMouseEvent *event : {&cornerPress, &cornerMove, &cornerRelease, &press, &move, &release})
            QCoreApplication::sendEvent(shown->cropSelector(), event);
        // Shows that the corner drag was taken as a resize; a plain move would keep the width.
        QVERIFY(shown->cropSelector()->selection().width() < selection.width());
        QVERIFY(shown->grab().save(folder + QStringLiteral("/changeheadpic_%1.png").arg(language)));
        QCoreApplication::removeTranslator(&translator);
    }
}

QTEST_MAIN(TestChangeHeadPicDialog)
#include "tst_changeheadpicdialog.moc"
