/*
 * Fills an item model from the web application service and shows it as icon tiles through a
 * filtering proxy. Service signals keep the tiles current: a new list rebuilds them all, while a
 * new image or count changes one item found through m_items. Opening an application takes two
 * steps: onPluginPressed() stores the key and asks for a token, and openUrl() runs when the token
 * signal arrives. The item roles link the parts, since the search, the badge and the press
 * handling each read their own role.
 */
#include "tabwidget_app_popup.h"

#include "Chat/chatfavourites.h"
#include "Data/plugininfo.h"
#include "Data/webapplicationservice.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Tool/MyCollection/collectionwidget.h"
#include "Tool/chineseletterhelper.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/searchlineedit.h"
#include "Tool/urlview.h"
#include "View/plaintooltip.h"
#include "Workstation/panelhost.h"
#include "Workstation/tabwidget_app_delegate.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Applications without an icon of their own get the stock plugin picture.
QIcon applicationIcon(const PluginInfo &info)
{
    return QIcon(info.icon.isNull() ? QPixmap(QStringLiteral(":/images/Main/plugin.png")) : info.icon);
}

} // namespace

tabwidget_app_popup::tabwidget_app_popup(PanelHost &host, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
{
    setContentsMargins(0, 0, 0, 0);
    m_model = new QStandardItemModel(this);

    auto *bar = new QFrame(this);
    bar->setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral(".QFrame{background-color:#EFEFEF;border-bottom:1px solid #cccccc}"));
    m_search = new SearchLineEdit(bar);
    m_search->setPromptText(tr("Search"));
    m_search->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_search, &QLineEdit::textChanged, this, &tabwidget_app_popup::onSearch);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    barLayout->addStretch();
    barLayout->addWidget(m_search);

    m_view = new QListView(this);
    m_view->setViewMode(QListView::IconMode);
    m_view->setIconSize(QSize(60, 60));
    m_view->setGridSize(QSize(110, 104));
    // The tiles are laid out again at every width: rows that came while the
    // page was hidden and narrow would stay in one column otherwise.
    m_view->setResizeMode(QListView::Adjust);
    m_view->setStyleSheet(QStringLiteral(
        "QListView{padding:10px;background-color:#ffffff}"
        "QListView::item{border: 1px solid rgba(255,255,255,0);border-radius:5px;padding:10 10 2 10px}"
        "QListView::item:hover{border: 1px solid #d6d6d6}"
        "QListView::item:selected{border: 1px solid #d6d6d6;background-color:white;color:#333333}"));
    m_view->setAutoScrollMargin(16);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate, so the view is made its parent to have it
    // deleted along with it.
    m_view->setItemDelegate(new tabWidget_app_delegate(m_view));

    buildEntries(true);

    m_proxy = new QSortFilterProxyModel(this);
    // The filter looks at the search key rather than the visible name, so pinyin and initials find
    // a tile too.
    m_proxy->setFilterRole(SearchKeyRole);
    m_proxy->setSourceModel(m_model);
    m_view->setModel(m_proxy);

    connect(m_view, &QAbstractItemView::clicked, this, &tabwidget_app_popup::onPluginPressed);
    // Key presses go to the view while it has the focus, so this page sees them only through an
    // event filter.
    m_view->installEventFilter(this);
    WebApplicationService *web = host.webApplications();
    connect(web, &WebApplicationService::pluginImageChanged, this, &tabwidget_app_popup::onPluginImageChanged);
    connect(web, &WebApplicationService::pluginNumChanged, this, &tabwidget_app_popup::onPluginNumChange);
    connect(web, &WebApplicationService::pluginListChanged, this, &tabwidget_app_popup::onPluginListChange);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_view);
}

// Return on the chosen tile opens it, as a click does.
bool tabwidget_app_popup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_view->currentIndex().isValid()) {
            onPluginPressed(m_view->currentIndex());
            // Returning true stops the key here, so the view does not handle the same press again.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString tabwidget_app_popup::searchKey(const QString &name)
{
    // The three-argument arg() replaces all the places in one pass, so a "%1" inside a name is not
    // expanded again.
    return QStringLiteral("%1|%2|%3")
        .arg(name, ChineseLetterHelper::GetPinyins(name), ChineseLetterHelper::ToChineseSpell(name));
}

// Appends one item for each application and then the collection tile. With markApplications false
// the KindRole stays unset; onPluginPressed() reads a missing value as 0, so those tiles still
// open as applications.
void tabwidget_app_popup::buildEntries(bool markApplications)
{
    const QMap<QString, PluginInfo> &list = m_host.webApplications()->plugins();
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const PluginInfo &info = it.value();
        auto *item = new QStandardItem(applicationIcon(info), info.name);
        item->setToolTip(plainToolTip(info.s11));
        // Same size as the view's grid cell set in the constructor; change the two together.
        item->setSizeHint(QSize(110, 104));
        item->setData(info.name, KeyRole);
        item->setData(info.count, CountRole);
        item->setData(searchKey(info.name), SearchKeyRole);
        if (markApplications)
            item->setData(0, KindRole);
        item->setEditable(false);
        m_model->appendRow(item);
        // The model owns the item and m_items only borrows the pointer, so an entry must not
        // outlive its row.
        m_items.insert(it.key(), item);
    }
    const QString collection = tr("My collection");
    auto *item = new QStandardItem(QIcon(QStringLiteral(":/images/Tool/MyCollectIcon.png")), collection);
    item->setToolTip(collection);
    item->setSizeHint(QSize(110, 104));
    item->setData(collection, KeyRole);
    item->setData(searchKey(collection), SearchKeyRole);
    // No CountRole is set on this tile, so the delegate reads 0 and paints no badge.
    item->setData(1, KindRole);
    item->setEditable(false);
    m_model->appendRow(item);
    m_items.insert(collection, item);
}

void tabwidget_app_popup::onSearch(QString text)
{
    text = text.toUpper();
    // The bar separates the parts of a search key. Without it in the filter, a match stays inside
    // one part: typing "a|b" searches for "AB".
    text.remove(QLatin1Char('|'));
    // Typed text is matched as it stands, never as a pattern.
    m_proxy->setFilterFixedString(text);
    m_search->setButtonShow(!text.isEmpty());
}

void tabwidget_app_popup::onPluginPressed(const QModelIndex &index)
{
    switch (index.data(KindRole).toInt()) {
    case 0: {
        WebApplicationService *web = m_host.webApplications();
        m_pressedKey = index.data(KeyRole).toString();
        // Connected before the request so that the answer cannot be missed. Pressing again before
        // the token arrives adds no second connection, and the key pressed last is the one that
        // opens.
        connect(web, &WebApplicationService::getTokenFinished, this, &tabwidget_app_popup::openUrl,
                Qt::UniqueConnection);
        web->getToken();
        break;
    }
    case 1: {
        // The window exists before the list is requested, so it is already there when the reply
        // comes.
        auto *window = new CollectionWidget(m_host, std::make_unique<ChatFavourites>(*m_host.chatManager()), this);
        m_host.socket()->addGetCollectionMsgListPacket();
        window->show();
        break;
    }
    default:
        break;
    }
}

QUrl tabwidget_app_popup::applicationUrl(const LoginValues &login, const PluginInfo &info)
{
    return WebApplicationService::fillAddress(info.address, login.webServer, login.siteId, login.userId,
                                              login.displayName, login.webToken);
}

void tabwidget_app_popup::openUrl()
{
    // The connection serves one press only. If it stayed, a later token signal would run this slot
    // with no tile pressed.
    disconnect(m_host.webApplications(), &WebApplicationService::getTokenFinished, this,
               &tabwidget_app_popup::openUrl);
    // The list may have changed since the press; value() then gives a default PluginInfo instead
    // of failing.
    const PluginInfo info = m_host.webApplications()->plugins().value(m_pressedKey);
    const QUrl url = applicationUrl(m_host.loginValues(), info);
    // Cleared before the validity check, so no key is left behind on either way out.
    m_pressedKey.clear();
    if (!url.isValid())
        return;
    // Mode 1 uses the client's own window and mode 2 the system browser; with other values nothing
    // opens.
    if (info.openMode == 1)
        UrlView::openUrl(info.name, url, info.windowKey, info.width, info.height, this);
    else if (info.openMode == 2 && !QDesktopServices::openUrl(url))
        tellBrowserFailed(url);
}

void tabwidget_app_popup::tellBrowserFailed(const QUrl &url)
{
    // The query is left out of the shown address because values filled in from the login may be in
    // it.
    QBaseMessageBox::tell(this,
                          tr("No web browser could be started to open %1.")
                              .arg(url.toDisplayString(QUrl::RemoveQuery)),
                          QBaseMessageBox::warn);
}

void tabwidget_app_popup::onPluginListChange()
{
    // Clearing the model deletes its items, so the pointers in m_items are dropped before the
    // rebuild adds new ones. The proxy keeps its filter, so a search under way also applies to the
    // new rows.
    m_model->clear();
    m_items.clear();
    buildEntries(false);
}

void tabwidget_app_popup::onPluginImageChanged(QString key)
{
    // A key without a tile yields null and the signal is ignored.
    QStandardItem *item = m_items.value(key);
    if (!item)
        return;
    item->setIcon(QIcon(m_host.webApplications()->plugins().value(key).icon));
}

void tabwidget_app_popup::onPluginNumChange(QString key, int count)
{
    // Changing the role notifies the view, which repaints the tile with its new badge.
    if (QStandardItem *item = m_items.value(key))
        item->setData(count, CountRole);
}
