/*
 * Shows a web page through Qt WebEngine and lets a download reach the file dialog only after the
 * user has pressed something in the page. While secrets are set, its main frame stays on one
 * origin.
 */
#ifndef WEBENGINEPAGEVIEW_H
#define WEBENGINEPAGEVIEW_H

#include "Platform/webpageview.h"

class HeldPage;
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
    void holdTo(const QUrl &origin, const QStringList &secrets) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWebEngineView *m_view = nullptr;
    // Child of m_view; typed as HeldPage so holdTo() can reach its guard.
    HeldPage *m_page = nullptr;
    // A press in the page since the last download it offered.
    bool m_userPressed = false;
};

#endif // WEBENGINEPAGEVIEW_H
