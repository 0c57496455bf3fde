#ifndef WEBPAGEVIEW_H
#define WEBPAGEVIEW_H

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QWebEngineDownloadItem;

// One embedded web page. Made by the web module (WebModule), so the program
// does not carry the web engine until the first page opens.
class WebPageView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual void load(const QUrl &url) = 0;
    virtual void reload() = 0;
    virtual QUrl requestedUrl() const = 0;

    // Answers a download the page's profile announced, when this page asked
    // for it and nobody answered yet: chooseFile turns the proposed file path
    // into the one to save at, or into an empty one to drop the download.
    // Only a download that follows the user's click in the page, or Return,
    // Enter or Space there, is offered, one per press; one the page starts by
    // itself is refused.
    virtual void saveDownload(QWebEngineDownloadItem *item,
                              const std::function<QString(const QString &proposed)> &chooseFile)
        = 0;

    // While secrets (the user's web token) are in the address the client
    // opened, the page is held to that address's origin: it cannot take the
    // window elsewhere, no request that carries a secret leaves the origin,
    // and one that goes elsewhere names only the origin as its Referer. No
    // secrets: no hold.
    virtual void holdTo(const QUrl &origin, const QStringList &secrets) = 0;

signals:
    void titleChanged(const QString &title);
    // Every page of the shared profile hears every download.
    void downloadRequested(QWebEngineDownloadItem *item);
};

#endif // WEBPAGEVIEW_H
