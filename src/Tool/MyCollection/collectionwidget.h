#ifndef COLLECTIONWIDGET_H
#define COLLECTIONWIDGET_H

#include "collectionmodel.h"
#include "favouritestore.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QSet>

#include <memory>

class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;
class AppSettings;
class CommonSocket;
class DataManager;
class Collection_list_delegate;
class LogTextBrowser;
class OrganizationManager;
class ToolHost;
struct LoginValues;

// The favourites window: the user's favourite messages newest first, a kind
// filter, the chosen favourite in the viewer, Sync, Forward and Delete.
class CollectionWidget : public QDialog
{
    Q_OBJECT

public:
    enum Action { ForwardAction = 0, DeleteAction = 1 };
    enum Page { BlankPage = 0, ClearedPage = 1 };
    // A summary is one line of the list and the start of a forward's
    // subject: a body of megabytes keeps no more than this of it.
    static constexpr int SummaryChars = 256;

    // The favourites come from store; the directory, connection, settings
    // and login from host.
    CollectionWidget(ToolHost &host, std::unique_ptr<FavouriteStore> store, QWidget *parent = nullptr);
    ~CollectionWidget() override;

    // Favourite ids in list order (the model's, unfiltered).
    QStringList messageIds() const;
    // One line of a stored body as the chat list would show it: texts as
    // written, mentions as "@" and the name, files by their kind word.
    static QString summary(const QByteArray &content);

    // Reads a favourite's body into the record; a picture not yet on disk
    // is fetched in the background, once per file id.
    void getContentInfo(collectMsgInfo &record, const QString &favouriteId, const QString &senderId,
                        const QString &body);

    // The parts, for tests and screenshots.
    QListView *listView() const { return m_list; }
    QComboBox *kindCombo() const { return m_kinds; }
    collectionProxyModel *filterModel() const { return m_filter; }
    LogTextBrowser *viewer() const { return m_viewer; }
    Collection_list_delegate *listDelegate() const { return m_delegate; }
    QLabel *sourceLabel() const { return m_source; }
    QToolButton *menuButton() const { return m_btnMenu; }
    QStackedWidget *stack() const { return m_stack; }
    QMenu *actionMenu() const { return m_menu; }
    int pictureDownloads() const { return m_pictureWaiters.size(); }
    const QString &shownFavourite() const { return m_shown; }
    collectMsgInfo record(const QString &favouriteId) const { return m_records.value(favouriteId); }

public slots:
    void onGetListFinished();
    void onDeleteSucceed(QString id);
    void onItemClicked(const QModelIndex &index);
    void onCustomContextMenuRequested(const QPoint &pos);
    void onFilterTypeChanged(int);
    void onDownImageFinished(const QString &savePath, const QString &fileId);
    void on_btn_sync_clicked();
    void on_btn_menu_clicked();
    void on_act_deleted();
    void on_act_forward();

private:
    void setupUi();
    // Lists a favourite at the top; without its record when the id is listed.
    void addRow(const QString &id, const QString &senderId, const QString &senderName, const QString &source,
                const QDateTime &created, const QString &body, bool notify);
    void fetchPicture(const QString &favouriteId, const QString &senderId, const QString &fileId,
                      const QString &host, quint16 port, const QString &path, quint64 size);
    void onPictureFailed(const QString &fileId);
    void forwardTo(const QStringList &keys, const QString &subject, const QString &body);
    QString currentFavourite() const;
    // Renders a listed favourite in the viewer again, from the table.
    void showFavourite(const QString &id);
    // The viewer lets go of its favourite: the blank page, no source, no menu.
    void leaveFavourite();
    bool storedBody(const QString &id, QString *body) const;

    std::unique_ptr<FavouriteStore> m_store;
    // The emoticon codes a text favourite's summary shows as a face.
    const EmoticonMap *m_emoticons = nullptr;
    CommonSocket &m_socket;
    DataManager &m_directory;
    AppSettings &m_settings;
    const LoginValues &m_login;

    QToolButton *m_btnSync = nullptr;
    QComboBox *m_kinds = nullptr;
    QLabel *m_source = nullptr;
    QToolButton *m_btnMenu = nullptr;
    QListView *m_list = nullptr;
    QStackedWidget *m_stack = nullptr;
    CollectionModel *m_model = nullptr;
    collectionProxyModel *m_filter = nullptr;
    LogTextBrowser *m_viewer = nullptr;
    Collection_list_delegate *m_delegate = nullptr;
    int m_viewerPage = -1;
    // The favourite the viewer shows; empty while it shows none.
    QString m_shown;
    QMenu *m_menu = nullptr;
    QMap<QString, collectMsgInfo> m_records;
    // File id -> favourites waiting for that picture.
    QHash<QString, QStringList> m_pictureWaiters;
    // Pictures the file server would not give: not asked again by this window.
    QSet<QString> m_failedPictures;
};

#endif // COLLECTIONWIDGET_H
