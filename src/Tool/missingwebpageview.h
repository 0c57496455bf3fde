#ifndef MISSINGWEBPAGEVIEW_H
#define MISSINGWEBPAGEVIEW_H

#include "Platform/webpageview.h"

class QLabel;

// Stands in for the web page when the web module cannot be loaded: it names
// the address instead of showing it, without its query, where a token rides.
class MissingWebPageView : public WebPageView
{
    Q_OBJECT

public:
    explicit MissingWebPageView(QWidget *parent = nullptr);

    void load(const QUrl &url) override;
    void reload() override {}
    QUrl requestedUrl() const override { return m_url; }
    void saveDownload(QWebEngineDownloadItem *,
                      const std::function<QString(const QString &)> &) override
    {
    }
    void holdTo(const QUrl &, const QStringList &) override {}

private:
    QLabel *m_label = nullptr;
    QUrl m_url;
};

#endif // MISSINGWEBPAGEVIEW_H
