/*
 * Opens web pages in windows of the application and finds them again by key. The static openUrl()
 * overloads look the key up in m_urlMap, check the address and build a window if needed. The
 * constructor registers the window, wires the page view and then loads through the member
 * openUrl(), which checks the address again, since it can be called directly. The secrets taken
 * from the address at that point serve both the page view's hold and the cleaning of titles.
 */
#include "urlview.h"

#include "qbasemessagebox.h"
#include "webpages.h"
#include "Platform/webpageview.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QUrlQuery>
#include <QVBoxLayout>

// Owns nothing: a window enters itself under a non-empty key and takes itself out when destroyed.
QMap<QString, UrlView *> UrlView::m_urlMap;

namespace {

// Longest page title the window takes over.
const int maxTitleLength = 49;

UrlView::SaveChooser &saveChooser()
{
    static UrlView::SaveChooser chooser;
    return chooser;
}

} // namespace

void UrlView::setSaveChooser(SaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

QStringList UrlView::secretsOf(const QUrl &url)
{
    QStringList secrets;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first.compare(QLatin1String("token"), Qt::CaseInsensitive) != 0 || item.second.isEmpty())
            continue;
        secrets << item.second;
        // For ?token=a%2Bb both "a+b" and "a%2Bb" are listed, since a title may carry either form;
        // for token=abc the two are the same and one is enough.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(item.second));
        if (encoded != item.second)
            secrets << encoded;
    }
    secrets.removeDuplicates();
    return secrets;
}

UrlView::UrlView(const QUrl &url, const QString &key, QWidget *parent)
    : QBaseDialog(parent)
    , m_key(key)
{
    setClosesOnEscape(true);
    if (!m_key.isEmpty())
        m_urlMap[m_key] = this;
    m_view = createWebPageView(this);
    // A close control of its own: a window manager may give it none.
    m_closeButton = new QPushButton(tr("Close"), this);
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The page takes the keys while it has the focus; Escape still leaves.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        // In full screen the first Escape only leaves that mode; a second one closes.
        if (isFullScreen())
            showNormal();
        else
            close();
    });
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 6);
    bar->addStretch();
    bar->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addLayout(bar);
    // The item's type is the web engine's: a connection by name needs no
    // declaration of it here.
    connect(m_view, SIGNAL(downloadRequested(QWebEngineDownloadItem*)), this,
            SLOT(onDownloadRequested(QWebEngineDownloadItem*)));
    connect(m_view, &WebPageView::titleChanged, this, &UrlView::onTitleChange);
    // Comes after the wiring because it needs m_view, and the title of the first page must reach
    // onTitleChange().
    openUrl(url);
    setMinimumSize(600, 450);
}

UrlView::~UrlView()
{
    // A newer window may have taken the key over.
    if (!m_key.isEmpty() && m_urlMap.value(m_key) == this)
        m_urlMap.remove(m_key);
}

bool UrlView::isAllowedUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

UrlView *UrlView::window(const QString &key)
{
    return key.isEmpty() ? nullptr : m_urlMap.value(key);
}

void UrlView::refuse(const QUrl &url, QWidget *parent)
{
    QBaseMessageBox::tell(parent,
                          tr("Only web addresses (http or https) can be opened here:\n%1").arg(url.toDisplayString()),
                          QBaseMessageBox::warn);
}

void UrlView::openUrl(const QUrl &url, const QString &key, QWidget *parent)
{
    // Checked before a window is made, so a refused address leaves no empty window behind.
    if (!isAllowedUrl(url)) {
        refuse(url, parent);
        return;
    }
    if (UrlView *open = window(key)) {
        QApplication::setActiveWindow(open);
        open->openUrl(url);
        return;
    }
    auto *view = new UrlView(url, key, parent);
    // Closing deletes the window, and its destructor then frees the key for the next call.
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->pupupShow();
}

void UrlView::openUrl(const QString &title, const QUrl &url, const QString &key, int width,
                      int height, QWidget *parent)
{
    // Looked up before the address is checked: with the key already open, url is not used at all.
    if (UrlView *open = window(key)) {
        QApplication::setActiveWindow(open);
        return;
    }
    if (!isAllowedUrl(url)) {
        refuse(url, parent);
        return;
    }
    auto *view = new UrlView(url, key, parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(title);
    view->resize(width, height);
    view->setGeometry(QRect(centredOnPrimaryScreen(view->size()), view->size()));
    view->show();
}

void UrlView::reload(const QString &key)
{
    if (UrlView *open = window(key))
        open->reload();
}

void UrlView::openUrl(const QUrl &url)
{
    if (!isAllowedUrl(url)) {
        refuse(url, this);
        return;
    }
    // The page is held to the origin the token was given for.
    m_secrets = secretsOf(url);
    // Scheme, host and port are what remains of the address. The hold is set before load(), so it
    // is in place when the first request starts.
    m_view->holdTo(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo),
                   m_secrets);
    m_view->load(url);
}

void UrlView::reload()
{
    m_view->reload();
}

QSize UrlView::sizeHint() const
{
    return QSize(810, 610);
}

void UrlView::onTitleChange(const QString &title)
{
    // A title of 50 characters or more is ignored and the former one stays; the length counts
    // before secrets are cut out.
    if (title.size() > maxTitleLength)
        return;
    // A page without a title of its own is titled by its address.
    QString shown = title;
    for (const QString &secret : qAsConst(m_secrets))
        shown.remove(secret);
    setWindowTitle(shown);
}

void UrlView::onDownloadRequested(QWebEngineDownloadItem *item)
{
    // The view calls back with a proposed file; a chooser that has been set answers in place of
    // the file dialog.
    m_view->saveDownload(item, [this](const QString &proposed) {
        const QString caption = tr("Save File");
        return saveChooser() ? saveChooser()(this, caption, proposed)
                             : QFileDialog::getSaveFileName(this, caption, proposed);
    });
}
