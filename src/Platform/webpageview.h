#ifndef WEBPAGEVIEW_H
#define WEBPAGEVIEW_H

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
    virtual void saveDownload(QWebEngineDownloadItem *item,
                              const std::function<QString(const QString &proposed)> &chooseFile)
        = 0;

signals:
    void titleChanged(const QString &title);
    // Every page of the shared profile hears every download.
    void downloadRequested(QWebEngineDownloadItem *item);
};

#endif // WEBPAGEVIEW_H
