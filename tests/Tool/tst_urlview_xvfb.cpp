// The web page on a real X server, started the way the program starts: the
// web module arrives with the first page and draws it.

#include "Platform/webpageview.h"
#include "Tool/urlview.h"
#include "support/apptestmain.h"
#include "support/testtime.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>

class TestUrlViewX11 : public QObject
{
    Q_OBJECT

private slots:
    void firstPageIsDrawn();
};

void TestUrlViewX11::firstPageIsDrawn()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");

    UrlView::openUrl(QStringLiteral("Page"), QUrl(QStringLiteral("http://127.0.0.1:9/")),
                     QStringLiteral("x11"), 0, 0, nullptr);
    UrlView *window = UrlView::window(QStringLiteral("x11"));
    QVERIFY(window);
    auto *page = window->findChild<WebPageView *>();
    QVERIFY(page);
    QSignalSpy titles(page, &WebPageView::titleChanged);
    // Past UrlView's own address check: only the drawing is under test.
    page->load(QUrl(QStringLiteral(
        "data:text/html,<title>Drawn</title><body style='margin:0;background:rgb(0,128,255)'>")));
    QTRY_VERIFY_WITH_TIMEOUT(!titles.isEmpty() && titles.last().first() == QStringLiteral("Drawn"),
                             scaledMsecs(30000));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Drawn"));

    const QPoint middle(page->width() / 2, page->height() / 2);
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = window->grab().toImage(),
                              shot.pixelColor(page->mapTo(window, middle)) == QColor(0, 128, 255)),
                             scaledMsecs(20000));
    const QString folder = qEnvironmentVariable(
        "VEL_SCREENSHOT_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/velmor-webpage.png");
    QVERIFY(shot.save(file));
    qInfo("web page screenshot: %s", qPrintable(file));
    delete window;
}

// Like the program's main: no GL at all, neither shared contexts nor the X
// platform's GL integration, which would load the GL driver at every start.
int main(int argc, char *argv[])
{
    useX11WhenDisplayed();
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    useTemporaryHome();
    QStandardPaths::setTestModeEnabled(true);
    if (::getuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    VelApplication app(argc, argv);
    TestUrlViewX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_urlview_xvfb.moc"
