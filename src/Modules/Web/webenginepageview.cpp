#include "webenginepageview.h"

#include <QChildEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace {

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

} // namespace

// What the page is held to; read by the page and by its request
// interceptor, which the engine may call from a thread of its own.
class SecretGuard : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void set(const QUrl &origin, const QStringList &secrets)
    {
        QMutexLocker lock(&m_mutex);
        m_origin = origin;
        m_secrets = secrets;
    }

    // Whether the main frame may go to url.
    bool mayNavigate(const QUrl &url) const
    {
        QMutexLocker lock(&m_mutex);
        return m_secrets.isEmpty() || sameOrigin(url, m_origin);
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        QMutexLocker lock(&m_mutex);
        const QUrl url = info.requestUrl();
        if (m_secrets.isEmpty() || sameOrigin(url, m_origin))
            return;
        const QString address = url.toString(QUrl::FullyEncoded);
        const QString decoded = QUrl::fromPercentEncoding(address.toUtf8());
        for (const QString &secret : qAsConst(m_secrets)) {
            if (address.contains(secret) || decoded.contains(secret)) {
                info.block(true);
                return;
            }
        }
        // Elsewhere learns where a request came from, not the address with
        // the token, whatever referrer policy the page asks for.
        info.setHttpHeader("Referer", m_origin.toString(QUrl::FullyEncoded).toUtf8() + '/');
    }

private:
    mutable QMutex m_mutex;
    QUrl m_origin;
    QStringList m_secrets;
};

// A page that its guard keeps on its origin; the guard, its child, outlives
// the engine's side of the page, which calls it.
class HeldPage : public QWebEnginePage
{
public:
    explicit HeldPage(QObject *parent)
        : QWebEnginePage(parent)
        , m_guard(new SecretGuard(this))
    {
        setUrlRequestInterceptor(m_guard);
    }

    SecretGuard *guard() const { return m_guard; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && !m_guard->mayNavigate(url))
            return false;
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    SecretGuard *m_guard;
};

WebEnginePageView::WebEnginePageView(QWidget *parent)
    : WebPageView(parent)
    , m_view(new QWebEngineView(this))
{
    m_page = new HeldPage(m_view);
    m_view->setPage(m_page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Pages come from the web; none reads the user's files.
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    connect(m_view->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            &WebPageView::downloadRequested);
    connect(m_view, &QWebEngineView::titleChanged, this, &WebPageView::titleChanged);
    // The user's presses reach the widget the engine draws into, made with
    // the first page.
    m_view->installEventFilter(this);
    for (QObject *child : m_view->children())
        child->installEventFilter(this);
}

bool WebEnginePageView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
        if (watched != m_view)
            m_userPressed = true;
        break;
    case QEvent::KeyPress: {
        // The keys that follow a link or press a button, not typing.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched != m_view && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space))
            m_userPressed = true;
        break;
    }
    default:
        break;
    }
    return WebPageView::eventFilter(watched, event);
}

void WebEnginePageView::load(const QUrl &url)
{
    m_view->load(url);
}

void WebEnginePageView::reload()
{
    m_view->reload();
}

QUrl WebEnginePageView::requestedUrl() const
{
    return m_view->page()->requestedUrl();
}

void WebEnginePageView::holdTo(const QUrl &origin, const QStringList &secrets)
{
    m_page->guard()->set(origin, secrets);
}

void WebEnginePageView::saveDownload(QWebEngineDownloadItem *item,
                                     const std::function<QString(const QString &)> &chooseFile)
{
    // Every page hears the shared profile: only the page that started the
    // download asks, and only while nobody has answered yet.
    if (!item || item->page() != m_view->page()
        || item->state() != QWebEngineDownloadItem::DownloadRequested)
        return;
    // A page that offers downloads by itself would open the dialog again
    // and again; each press of the user's allows one.
    if (!m_userPressed) {
        item->cancel();
        return;
    }
    m_userPressed = false;
    const QString proposed = QDir(item->downloadDirectory()).filePath(item->downloadFileName());
    const QString fileName = chooseFile(proposed);
    if (fileName.isEmpty())
        return;
    const QFileInfo target(fileName);
    item->setDownloadDirectory(target.absolutePath());
    item->setDownloadFileName(target.fileName());
    item->accept();
}
