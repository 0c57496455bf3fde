#include "webenginepageview.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

WebEnginePageView::WebEnginePageView(QWidget *parent)
    : WebPageView(parent)
    , m_view(new QWebEngineView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Pages come from the web; none reads the user's files.
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    connect(m_view->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            &WebPageView::downloadRequested);
    connect(m_view, &QWebEngineView::titleChanged, this, &WebPageView::titleChanged);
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

void WebEnginePageView::saveDownload(QWebEngineDownloadItem *item,
                                     const std::function<QString(const QString &)> &chooseFile)
{
    // Every page hears the shared profile: only the page that started the
    // download asks, and only while nobody has answered yet.
    if (!item || item->page() != m_view->page()
        || item->state() != QWebEngineDownloadItem::DownloadRequested)
        return;
    const QString proposed = QDir(item->downloadDirectory()).filePath(item->downloadFileName());
    const QString fileName = chooseFile(proposed);
    if (fileName.isEmpty())
        return;
    const QFileInfo target(fileName);
    item->setDownloadDirectory(target.absolutePath());
    item->setDownloadFileName(target.fileName());
    item->accept();
}
