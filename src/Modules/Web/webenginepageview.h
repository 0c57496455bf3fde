#ifndef WEBENGINEPAGEVIEW_H
#define WEBENGINEPAGEVIEW_H

#include "Platform/webpageview.h"

class QWebEngineView;

class WebEnginePageView : public WebPageView
{
    Q_OBJECT

public:
    explicit WebEnginePageView(QWidget *parent = nullptr);

    void load(const QUrl &url) override;
    void reload() override;
    QUrl requestedUrl() const override;
    void saveDownload(QWebEngineDownloadItem *item,
                      const std::function<QString(const QString &)> &chooseFile) override;

private:
    QWebEngineView *m_view = nullptr;
};

#endif // WEBENGINEPAGEVIEW_H
