#ifndef TABWIDGET_APP_POPUP_H
#define TABWIDGET_APP_POPUP_H

#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QUrl>
#include <QWidget>

class PanelHost;
class QListView;
class QSortFilterProxyModel;
class QStandardItem;
class QStandardItemModel;
class SearchLineEdit;
struct LoginValues;
struct PluginInfo;

// The applications page: a searchable grid of the company's web
// applications followed by "My collection". A pressed application opens,
// with a fresh web token, in the client's web window or the system browser.
class tabwidget_app_popup : public QWidget
{
    Q_OBJECT

public:
    enum EntryRole {
        KeyRole = Qt::UserRole,          // 256
        CountRole = Qt::UserRole + 1,    // 257
        SearchKeyRole = Qt::UserRole + 2, // 258
        KindRole = Qt::UserRole + 3      // 259: 0 application, 1 favourites
    };

    explicit tabwidget_app_popup(PanelHost &host, QWidget *parent = nullptr);

    // "name|PINYIN|INITIALS"
    static QString searchKey(const QString &name);
    // The application's address with the login's values filled in; invalid
    // unless it is an http or https address.
    static QUrl applicationUrl(const LoginValues &login, const PluginInfo &info);

    QListView *view() const { return m_view; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    QStandardItemModel *itemModel() const { return m_model; }
    SearchLineEdit *searchEdit() const { return m_search; }
    QString pressedKey() const { return m_pressedKey; }

public slots:
    void openUrl();
    void onPluginPressed(const QModelIndex &index);
    void onPluginImageChanged(QString key);
    void onPluginNumChange(QString key, int count);
    void onPluginListChange();
    void onSearch(QString text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildEntries(bool markApplications);
    void tellBrowserFailed(const QUrl &url);

    PanelHost &m_host;
    QString m_pressedKey;
    QListView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    SearchLineEdit *m_search = nullptr;
    QMap<QString, QStandardItem *> m_items;
};

#endif // TABWIDGET_APP_POPUP_H
