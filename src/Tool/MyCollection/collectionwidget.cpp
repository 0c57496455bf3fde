/*
 * Runs the favourites window: a list filtered by kind on the left, the chosen favourite's body on
 * the right. A click or a keyboard move in the list reaches onItemClicked, which shows the source
 * and has showFavourite load the body into the viewer. m_shown holds the id of the body on show,
 * while deleting works on the list's current row; the two can differ. A delete only sends a
 * request, and the row goes when the store reports it removed. leaveFavourite is the way back to
 * the state with nothing chosen.
 */
#include "collectionwidget.h"

#include "collectionlistdelegate.h"
#include "favouritestore.h"
#include "Text/vmfbody.h"
#include "Data/boundedxml.h"
#include "Data/datamanager.h"
#include "Network/commonsocket.h"
#include "Text/attextobject.h"
#include "Text/logtextbrowser.h"
#include "Tool/comboboxaccessible.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/toolhost.h"
#include "Tool/toollog.h"

#include <QApplication>
#include <QComboBox>
#include <QDomDocument>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

static_assert(FavouriteStore::ShownBodyChars > 2 * LogTextBrowser::CutAboveChars,
              "the viewer is given all it reads of a long body");

// Makes the line a favourite is listed by from the direct children of the body's root element, in
// their order. A body that does not parse as XML is taken whole as text. Line breaks and runs of
// spaces become single spaces in both cases.
QString CollectionWidget::summary(const QByteArray &content)
{
    QDomDocument document;
    if (!BoundedXml::setContent(document, content, lcTool()))
        return QString::fromUtf8(content).simplified();
    QString text;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Text")) {
            text += e.text();
        } else if (tag == QLatin1String("at")) {
            text += AtTextObject::displayText(e.text());
        } else if (tag == QLatin1String("File") && e.text().contains(QLatin1Char(';'))) {
            // A file's word replaces what was gathered before it, while pictures and voice add
            // theirs: "See " and a picture give "See " followed by the picture word, but "See "
            // and a file give the file word alone. Text after a file is still appended.
            switch (e.attribute(QStringLiteral("type")).toInt()) {
            case VmfBody::File: text = VmfBody::fileWord(); break;
            case VmfBody::Picture: text += VmfBody::pictureWord(); break;
            case VmfBody::Voice: text += VmfBody::voiceWord(); break;
            default: break;
            }
        }
    }
    return text.simplified();
}

// Takes over the store, which must not be null, nor may the host's socket, data manager and
// settings, as all are dereferenced here. The order of the steps matters: setupUi makes the
// widgets the rest works on, and the viewer comes before the delegate, which decodes through the
// viewer's service.
CollectionWidget::CollectionWidget(ToolHost &host, std::unique_ptr<FavouriteStore> store, QWidget *parent)
    : QDialog(parent)
    , m_store(std::move(store))
    , m_socket(*host.socket())
    , m_directory(*host.dataManager())
    , m_settings(*host.settings())
    , m_login(host.loginValues())
{
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi();
    m_model = new CollectionModel(m_directory, this);
    // There is nothing to forward or delete until onItemClicked opens a favourite; leaveFavourite
    // disables the button again.
    m_btnMenu->setEnabled(false);

    m_menu = new QMenu(m_btnMenu);
    // The number tells the actions apart once the menu closes, since their texts change with the
    // language.
    m_menu->addAction(tr("Forward"))->setData(ForwardAction);
    m_menu->addAction(tr("Delete"))->setData(DeleteAction);

    // The view hands this size to the delegate as the decoration size, which sets how large
    // avatars are drawn: at a pixel ratio of 2 it asks for 56 pixels.
    m_list->setIconSize(QSize(28, 28));
    m_filter = new collectionProxyModel(this);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterType(0);
    m_filter->setSortCaseSensitivity(Qt::CaseSensitive);
    m_filter->setDynamicSortFilter(true);
    // The view gets a new selection model with its model, so the currentChanged connection below
    // has to follow this call.
    m_list->setModel(m_filter);
    // Rows are all of one height: the view need not measure each.
    m_list->setUniformItemSizes(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(m_list, &QWidget::customContextMenuRequested, this, &CollectionWidget::onCustomContextMenuRequested);
    connect(m_store.get(), &FavouriteStore::listReplaced, this, &CollectionWidget::onGetListFinished);
    connect(m_store.get(), &FavouriteStore::removed, this, &CollectionWidget::onDeleteSucceed);
    connect(m_list, &QAbstractItemView::clicked, this, &CollectionWidget::onItemClicked);
    // The keyboard chooses a favourite too; a press of the mouse leaves it
    // to the click that follows.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (QApplication::mouseButtons() == Qt::NoButton)
            onItemClicked(current);
    });

    const MessageViewContext view = m_store->viewContext();
    m_emoticons = view.emoticons;
    m_viewer = new LogTextBrowser(m_directory.pictures(), this, view);
    m_viewer->setFrameShape(QFrame::NoFrame);
    // setupUi has put two pages in the stack, at 0 and 1, so the viewer lands at 2; the index is
    // kept rather than written out.
    m_viewerPage = m_stack->addWidget(m_viewer);
    // Thumbnails come from the viewer's worker; the list paints them once in.
    m_delegate = new Collection_list_delegate(m_viewer->pictureDecoder(), m_list);
    m_list->setItemDelegate(m_delegate);
    // The signal's path is dropped: the whole visible list is repainted, not the one row.
    connect(m_delegate, &Collection_list_delegate::thumbnailReady, m_list->viewport(),
            QOverload<>::of(&QWidget::update));

    // "All types" carries the value of Text, 0, which the filter reads as no filter. Plain text
    // favourites therefore have no entry of their own and show under this one.
    m_kinds->addItem(tr("All types"), int(collectMsgInfo::Text));
    for (int kind : {collectMsgInfo::Picture, collectMsgInfo::File, collectMsgInfo::Voice, collectMsgInfo::Video})
        m_kinds->addItem(collectionProxyModel::kindName(kind), kind);
    m_kinds->setCurrentIndex(0);
    // Connected after the box is filled, as adding the first item already changes the current
    // index.
    connect(m_kinds, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CollectionWidget::onFilterTypeChanged);
    connect(m_btnSync, &QToolButton::clicked, this, &CollectionWidget::on_btn_sync_clicked);
    connect(m_btnMenu, &QToolButton::clicked, this, &CollectionWidget::on_btn_menu_clicked);
}

CollectionWidget::~CollectionWidget() = default;

void CollectionWidget::setupUi()
{
    setObjectName(QStringLiteral("CollectionWidget"));
    setWindowTitle(tr("My collection"));
    resize(800, 600);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // As wide as the list below, so the right borders of the two form one line.
    frame->setFixedWidth(300);
    frame->setStyleSheet(QStringLiteral("QFrame#frame{background-color: rgb(245, 245, 245); border: none; "
                                        "border-right: 1px solid #e5e5e5; border-bottom: 1px solid #e5e5e5;}"));
    auto *frameLayout = new QHBoxLayout(frame);
    m_btnSync = new QToolButton(frame);
    m_btnSync->setObjectName(QStringLiteral("btn_sync"));
    m_btnSync->setText(tr("Sync"));
    m_btnSync->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_btnSync->setAutoRaise(true);
    m_btnSync->setMinimumSize(53, 28);
    m_btnSync->setFixedHeight(28);
    m_btnSync->setStyleSheet(QStringLiteral("QToolButton{border: none; padding: 1px;}"
                                            "QToolButton:hover, QToolButton:pressed{border: 1px solid #D0D0D0;}"));
    m_kinds = new QComboBox(frame);
    m_kinds->setObjectName(QStringLiteral("cmbox_type"));
    nameComboBox(m_kinds, tr("Kind"));
    frameLayout->addWidget(m_btnSync);
    frameLayout->addWidget(m_kinds);
    frameLayout->addSpacerItem(new QSpacerItem(100, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *frame2 = new QFrame(this);
    frame2->setObjectName(QStringLiteral("frame_2"));
    frame2->setFrameShape(QFrame::StyledPanel);
    frame2->setFrameShadow(QFrame::Raised);
    // The leading dot matches plain QFrame objects only. Without it the rule would reach the label
    // inside too, since QLabel derives from QFrame.
    frame2->setStyleSheet(QStringLiteral(".QFrame{background-color: rgb(255, 255, 255);}"));
    auto *frame2Layout = new QHBoxLayout(frame2);
    frame2Layout->setSpacing(5);
    frame2Layout->setContentsMargins(5, 3, 5, 3);
    m_source = new QLabel(frame2);
    m_source->setObjectName(QStringLiteral("label_Source"));
    m_source->setMinimumSize(50, 30);
    // The source text comes from a record and is shown literally; a "<b>" in it must not turn into
    // formatting.
    m_source->setTextFormat(Qt::PlainText);
    m_btnMenu = new QToolButton(frame2);
    m_btnMenu->setObjectName(QStringLiteral("btn_menu"));
    m_btnMenu->setFixedSize(28, 28);
    m_btnMenu->setAutoRaise(true);
    m_btnMenu->setIconSize(QSize(18, 3));
    m_btnMenu->setToolTip(tr("More"));
    m_btnMenu->setStyleSheet(
        QStringLiteral("QToolButton{border: none; border-radius: 0px; "
                       "image: url(:/images/Tool/menu_collection_normal.png);}"
                       "QToolButton:hover, QToolButton:pressed{image: url(:/images/Tool/menu_collection_pressed.png);}"));
    frame2Layout->addWidget(m_source);
    frame2Layout->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frame2Layout->addWidget(m_btnMenu);
    header->addWidget(frame);
    header->addWidget(frame2);

    auto *body = new QHBoxLayout;
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("list_collectionMsg"));
    m_list->setAccessibleName(tr("Favourites"));
    m_list->setFixedWidth(300);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(
        QStringLiteral("QListView{background-color: rgb(245, 245, 245); border-right: 1px solid #e5e5e5;}"));
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stack_collectionContent"));
    m_stack->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    auto *page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("page"));
    auto *page2 = new QWidget(m_stack);
    page2->setObjectName(QStringLiteral("page_2"));
    // The order of these two calls fixes the page indexes that setCurrentIndex relies on.
    m_stack->addWidget(page);
    m_stack->addWidget(page2);
    body->addWidget(m_list);
    body->addWidget(m_stack);

    verticalLayout->addLayout(header);
    verticalLayout->addLayout(body);
}

// Reads the full model, not the filtered one, so favourites hidden by the chosen kind are listed
// as well.
QStringList CollectionWidget::messageIds() const
{
    QStringList ids;
    for (int row = 0; row < m_model->rowCount(); ++row)
        ids << m_model->index(row, 0).data(CollectionIdRole).toString();
    return ids;
}

// ---------------------------------------------------------------- viewing

void CollectionWidget::onFilterTypeChanged(int)
{
    m_filter->setFilterType(m_kinds->currentData(Qt::UserRole).toInt());
    // A favourite the filter hides is not left on show beside a list without it.
    if (!m_shown.isEmpty()) {
        for (int row = 0; row < m_filter->rowCount(); ++row) {
            if (m_filter->index(row, 0).data(CollectionIdRole).toString() == m_shown)
                return;
        }
        leaveFavourite();
    }
}

// Also runs for moves of the current row, including the invalid index that leaveFavourite sets;
// the first check stops that one from opening anything.
void CollectionWidget::onItemClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString id = index.data(CollectionIdRole).toString();
    m_btnMenu->setEnabled(true);
    m_source->show();
    m_source->setText(tr("Source:%1 ").arg(m_records.value(id).source));
    showFavourite(id);
    m_stack->setCurrentIndex(m_viewerPage);
}

void CollectionWidget::showFavourite(const QString &id)
{
    QString body;
    if (!storedBody(id, &body))
        return;
    // The viewer appends, so the earlier favourite has to be cleared out first.
    m_viewer->clean();
    m_viewer->appendCollectionMessage(id, body);
    m_shown = id;
}

void CollectionWidget::leaveFavourite()
{
    m_shown.clear();
    m_viewer->clean();
    // Without a current row, a click or key on the same favourite counts as a fresh choice, and
    // currentFavourite returns an empty id.
    m_list->setCurrentIndex(QModelIndex());
    m_stack->setCurrentIndex(ClearedPage);
    m_source->hide();
    m_btnMenu->setEnabled(false);
}

QString CollectionWidget::currentFavourite() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.data(CollectionIdRole).toString() : QString();
}

void CollectionWidget::on_btn_menu_clicked()
{
    // Opens at the button's lower left corner, (0, 28) in its own coordinates. exec waits for the
    // choice and returns null when the menu is dismissed.
    QAction *chosen = m_menu->exec(m_btnMenu->mapToGlobal(QPoint(0, m_btnMenu->height())));
    if (!chosen)
        return;
    if (chosen->data().toInt() == ForwardAction)
        on_act_forward();
    else if (chosen->data().toInt() == DeleteAction)
        on_act_deleted();
}

void CollectionWidget::onCustomContextMenuRequested(const QPoint &pos)
{
    QMenu menu(this);
    connect(menu.addAction(tr("Delete")), &QAction::triggered, this, &CollectionWidget::on_act_deleted);
    // A scroll area reports the position relative to its viewport, so the viewport does the
    // mapping.
    menu.exec(m_list->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------- delete

void CollectionWidget::on_act_deleted()
{
    auto *box = new QBaseMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTitle(tr("Tip"));
    box->setTypeAndText(tr("Are you sure you want to delete the selected collection?"), QBaseMessageBox::warn);
    box->showCancelBtn();
    // The id is read on acceptance, not when the box opens, so the row current at that moment is
    // the one deleted. With no current row nothing is sent. The list itself is left alone until
    // onDeleteSucceed.
    connect(box, &QDialog::accepted, this, [this] {
        const QString id = currentFavourite();
        if (!id.isEmpty())
            m_socket.addDeleteCollectionMsgPacket(id);
    });
    box->open();
}

// Searches the full model, so a favourite the filter hides is removed too. An id that no row holds
// changes nothing.
void CollectionWidget::onDeleteSucceed(QString id)
{
    // The engine has taken the row out of the table already.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->index(row, 0).data(CollectionIdRole).toString().compare(id, Qt::CaseInsensitive) != 0)
            continue;
        // The id may differ in case from the row's, so the record is removed under the row's own
        // spelling, read before the row goes.
        m_records.remove(m_model->index(row, 0).data(CollectionIdRole).toString());
        m_model->removePerson(row);
        // Has to follow the removal: when the current row goes, the view may move to a neighbour,
        // and currentChanged would open it. The window is cleared after each row removed, even
        // when another favourite was on show.
        leaveFavourite();
        return;
    }
}

