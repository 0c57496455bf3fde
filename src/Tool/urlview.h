#ifndef URLVIEW_H
#define URLVIEW_H

#include "qbasedialog.h"

#include <QMap>
#include <QStringList>
#include <QUrl>

#include <functional>

class QPushButton;
class QWebEngineDownloadItem;
class WebPageView;

// The in-application web page window, with a Close button of its own and
// Escape wherever the focus is. Callers that pass a key reuse one
// window per key; the window's title follows the page's. Only http and https
// addresses are opened. A web token in the address ("token=") stays with
// the address's origin: the page cannot take the window elsewhere, and the
// token never shows in the title.
class UrlView : public QBaseDialog
{
    Q_OBJECT

public:
    UrlView(const QUrl &url, const QString &key, QWidget *parent = nullptr);
    ~UrlView() override;

    // Open or reuse the window of the key, navigating it to url.
    static void openUrl(const QUrl &url, const QString &key, QWidget *parent);
    // Open a window of the given title and size, or bring forward the open
    // window of the key without navigating it. An empty key always opens.
    static void openUrl(const QString &title, const QUrl &url, const QString &key, int width,
                        int height, QWidget *parent);
    static void reload(const QString &key);

    void openUrl(const QUrl &url);
    void reload();

    QSize sizeHint() const override;

    static bool isAllowedUrl(const QUrl &url);
    QPushButton *closeButton() const { return m_closeButton; }
    // The open window of the key, null when there is none.
    static UrlView *window(const QString &key);
    // The secrets of an address: the values of its "token" items, as they
    // stand and as the address encodes them.
    static QStringList secretsOf(const QUrl &url);

    // The save dialog of a download, or what a test puts in its place.
    using SaveChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed)>;
    static void setSaveChooser(SaveChooser chooser);

    static QMap<QString, UrlView *> m_urlMap;

public slots:
    void onTitleChange(const QString &title);
    void onDownloadRequested(QWebEngineDownloadItem *item);

private:
    static void refuse(const QUrl &url, QWidget *parent);

    // The web engine comes with the first page (WebModule).
    WebPageView *m_view = nullptr;
    QPushButton *m_closeButton = nullptr;
    QString m_key;
    QStringList m_secrets; // of the address last opened
};

#endif // URLVIEW_H
