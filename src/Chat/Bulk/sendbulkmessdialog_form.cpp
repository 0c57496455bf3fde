// The bulk message form: toolbar, message box, attachments, buttons and the
// list of receivers, each built in code and wired to the dialog.
#include "sendbulkmessdialog.h"

#include "Chat/Bulk/addfiledelegate.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/chatcomposer.h"
#include "Chat/chattoolbutton.h"
#include "Chat/chatviewservices.h"
#include "Chat/grabarrowmenu.h"
#include "Data/datamanager.h"
#include "Data/searchmodel.h"
#include "Text/inputtextbrowser.h"
#include "Tool/basetoolbutton.h"
#include "Tool/groupmemberlistdelegate.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Nests the form in one background frame: the toolbar on top, below it a row with the editing
// column on the left and the receivers on the right. The build steps fill the widget members,
// which are null until then, so anything that touches the tools, the input or the lists has to run
// after this. m_chat is read throughout and must be set before the call.
void SendBulkMessDialog::buildForm()
{
    setObjectName(QStringLiteral("SendBulkMessDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *background = new QFrame(this);
    background->setObjectName(QStringLiteral("background"));
    // The frame rule is tied to the object name set just above, so other frames inside don't pick
    // up the grey and the rounded corners. The button rules have no name and cascade to the push
    // and tool buttons in the form, unless a widget's own style sheet overrides them, as the
    // contact button's does.
    background->setStyleSheet(QStringLiteral(
        "QFrame#background{background:#E5E5E5;border-bottom-left-radius:3px;border-bottom-right-radius:3px}"
        "QPushButton{background:#EEF7FD;min-height:16px}QPushButton:hover{background-color:#CDCDCD}"
        "QPushButton:pressed{background:#AFAFAF}QToolButton{border-radius:3px;border:none}"
        "QToolButton:pressed{background-color:#EEF7FD}"));
    outer->addWidget(background);
    auto *frame = new QVBoxLayout(background);
    frame->setSpacing(0);
    frame->setContentsMargins(0, 0, 0, 0);

    frame->addWidget(buildToolbar(background));

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    // The single pixel at the right and bottom lets the grey background show through as a thin
    // edge.
    body->setContentsMargins(0, 0, 1, 1);
    body->addLayout(buildEditing(background));
    // Unlike the other two steps this one returns nothing and leaves its result in m_receivers, so
    // it must run before the list is added to the row.
    buildReceivers(background);
    body->addWidget(m_receivers);
    frame->addLayout(body);
}

QWidget *SendBulkMessDialog::buildToolbar(QWidget *background)
{
    auto *toolbar = new QWidget(background);
    toolbar->setObjectName(QStringLiteral("widget_2"));
    auto *tools = new QHBoxLayout(toolbar);
    tools->setSpacing(3);
    tools->setContentsMargins(10, 4, 0, 0);
    m_fontButton = chatToolButton(toolbar, tr("Select font"), QStringLiteral("font"), true);
    // The tools react to pressed, so they act as the mouse goes down; the contact button below
    // waits for clicked, a full press and release.
    connect(m_fontButton, &QToolButton::pressed, this, &SendBulkMessDialog::onFontPressed);
    m_emoticonButton = chatToolButton(toolbar, tr("Select expression"), QStringLiteral("expression"), true);
    // Icons alone say nothing to a screen reader.
    m_emoticonButton->setAccessibleName(tr("Select expression"));
    // The slots here are connected by hand, although their names follow Qt's on_name_signal
    // pattern. Calling QMetaObject::connectSlotsByName on this dialog as well would connect the
    // matching ones a second time and run them twice per signal.
    m_emoticonButton->setObjectName(QStringLiteral("toolButton_4"));
    connect(m_emoticonButton, &QToolButton::pressed, this, &SendBulkMessDialog::on_toolButton_4_pressed);
    BaseToolButton *grab = chatToolButton(toolbar, tr("Grab screen"), QStringLiteral("grab"), false);
    connect(grab, &QToolButton::pressed, this, &SendBulkMessDialog::onGrabScreen);
    auto *grabArrow = new BaseToolButton(toolbar);
    QIcon arrowIcon;
    arrowIcon.addFile(QStringLiteral(":/images/Main/arrow_expand_normal.png"), QSize(), QIcon::Normal, QIcon::Off);
    // The same picture serves two states: Active, used under the mouse, and On, used for a checked
    // button. Qt's own tool button drawing picks Active on hover only with auto raise set, as it
    // is below.
    arrowIcon.addFile(QStringLiteral(":/images/Main/arrow_expand_sel.png"), QSize(), QIcon::Active, QIcon::Off);
    arrowIcon.addFile(QStringLiteral(":/images/Main/arrow_expand_sel.png"), QSize(), QIcon::Normal, QIcon::On);
    grabArrow->setIcon(arrowIcon);
    grabArrow->setIconSize(QSize(9, 5));
    grabArrow->setFixedSize(9, 5);
    grabArrow->setToolButtonStyle(Qt::ToolButtonIconOnly);
    grabArrow->setAutoRaise(true);
    grabArrow->setToolTip(tr("Screenshot options"));
    grabArrow->setAccessibleName(tr("Screenshot options"));
    // The action handed back by the menu helper leads to the same slot as the grab button, so both
    // ways of starting a screenshot share one path.
    connect(setGrabArrowMenu(grabArrow, m_chat->settings(), tr("Grab screen"), tr("Hide current window when grab screen")),
            &QAction::triggered, this, &SendBulkMessDialog::onGrabScreen);
    auto *contactHolder = new QWidget(toolbar);
    contactHolder->setObjectName(QStringLiteral("widget_3"));
    // Matches the fixed width of the receivers list, so the contact button sits above that list;
    // change both together.
    contactHolder->setFixedWidth(150);
    auto *holder = new QHBoxLayout(contactHolder);
    holder->setContentsMargins(0, 0, 0, 4);
    m_contact = new QToolButton(contactHolder);
    m_contact->setObjectName(QStringLiteral("toolButton"));
    m_contact->setText(tr("Select Contact"));
    m_contact->setIcon(QIcon(QStringLiteral(":/images/Tool/invitemem_press.png")));
    m_contact->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_contact->setStyleSheet(QStringLiteral("QToolButton{background:none;padding:3 2px;min-height:16px;}"
                                            "QToolButton:hover{border:1px solid #BEBEBE}"
                                            "QToolButton:pressed{background-color:white}"));
    holder->addWidget(m_contact);
    connect(m_contact, &QToolButton::clicked, this, &SendBulkMessDialog::on_toolButton_clicked);
    // The order of these calls sets the order from left to right. Added spacing comes on top of
    // the layout's own, so the gap between font and emoticon is 3 + 5 = 8 pixels, while the grab
    // button and its arrow stay 3 apart. The stretch pushes the contact button to the right edge.
    tools->addWidget(m_fontButton);
    tools->addSpacing(5);
    tools->addWidget(m_emoticonButton);
    tools->addSpacing(5);
    tools->addWidget(grab);
    tools->addWidget(grabArrow);
    tools->addStretch();
    tools->addWidget(contactHolder);
    return toolbar;
}

// Stacks the message input, the attachment list and the buttons. The layout is returned without a
// parent, and the caller must add it to another layout, which then owns it.
QVBoxLayout *SendBulkMessDialog::buildEditing(QWidget *background)
{
    auto *editing = new QVBoxLayout;
    editing->setSpacing(0);
    m_composer = new ChatComposer(m_chat->settings(), &m_chat->emoticons(), m_chat->directory().pictures(), background);
    InPutTextBrowser *input = m_composer->input();
    input->setContext(ChatViewServices::of(*m_chat).context());
    input->setObjectName(QStringLiteral("InPutTextBrowser"));
    input->setMinimumSize(18, 16);
    input->setFrameShape(QFrame::NoFrame);
    input->setReadOnly(false);
    editing->addWidget(m_composer);
    auto *label = new QLabel(tr("Attachment"), background);
    label->setObjectName(QStringLiteral("label_2"));
    label->setMinimumHeight(24);
    label->setMargin(9);
    label->setIndent(5);
    editing->addWidget(label);

    m_attachments = new QListWidget(background);
    m_attachments->setObjectName(QStringLiteral("listWidget_Attachment"));
    m_attachments->setMinimumHeight(100);
    // With 4 pixels of padding at top and bottom, 110 leaves 102 for tiles: one full grid row of
    // 64 and part of a second before scrolling starts.
    m_attachments->setMaximumHeight(110);
    m_attachments->setFrameShape(QFrame::NoFrame);
    m_attachments->setViewMode(QListView::IconMode);
    m_attachments->setMovement(QListView::Static);
    m_attachments->setIconSize(QSize(32, 32));
    m_attachments->setGridSize(QSize(84, 64));
    m_attachments->setSpacing(6);
    m_attachments->setDragDropMode(QAbstractItemView::NoDragDrop);
    // NoDragDrop also switches accepting drops off, and static movement does so for the viewport.
    // Both flags must therefore be set again after those calls, or drag events would not reach the
    // event filter installed below.
    m_attachments->setAcceptDrops(true);
    m_attachments->viewport()->setAcceptDrops(true);
    m_attachments->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_attachments->setStyleSheet(QStringLiteral("QListView{padding:4px;border:none;background-color:white;}"));
    m_attachments->setAccessibleName(tr("Attachments"));
    auto *addTile = new QListWidgetItem;
    // The flag under Qt::UserRole marks this item as the add tile. The list thus holds one item
    // before a file is attached, so its count is not the number of files.
    addTile->setData(Qt::UserRole, true);
    // Drawn as a bare "+".
    addTile->setData(Qt::AccessibleTextRole, tr("Add attachment"));
    addTile->setToolTip(tr("Add attachment"));
    m_attachments->addItem(addTile);
    auto *tiles = new addFileDelegate(m_attachments, true);
    m_attachments->setItemDelegate(tiles);
    connect(tiles, &addFileDelegate::itemClicked, this, &SendBulkMessDialog::onDeleteItemsBtnClicked2);
    // Both objects are watched because an item view gets mouse and drop events on its viewport,
    // but key events on the view itself.
    m_attachments->installEventFilter(this);
    m_attachments->viewport()->installEventFilter(this);
    editing->addWidget(m_attachments);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->setContentsMargins(0, 4, 6, 4);
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), background);
    m_cancel->setObjectName(QStringLiteral("pushButton_3"));
    m_send = new QPushButton(tr("Send"), background);
    m_send->setObjectName(QStringLiteral("pushButton_2"));
    // The slot numbers run against the order on screen: 3 belongs to Cancel on the left, 2 to Send
    // on the right.
    connect(m_cancel, &QPushButton::clicked, this, &SendBulkMessDialog::on_pushButton_3_clicked);
    connect(m_send, &QPushButton::clicked, this, &SendBulkMessDialog::on_pushButton_2_clicked);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    editing->addLayout(buttons);
    return editing;
}

// The model is a child of the dialog and not of the view, since setModel takes no ownership.
void SendBulkMessDialog::buildReceivers(QWidget *background)
{
    m_model = new searchModel(m_chat->directory(), this);
    m_receivers = new QListView(background);
    m_receivers->setObjectName(QStringLiteral("listView"));
    m_receivers->setAccessibleName(tr("Receivers"));
    m_receivers->setFixedWidth(150);
    m_receivers->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_receivers->setFrameShape(QFrame::StyledPanel);
    // Rows can't be dragged out of the list; what a drop onto it does is up to the model.
    m_receivers->setDragDropMode(QAbstractItemView::DropOnly);
    m_receivers->setStyleSheet(QStringLiteral("QListView{border:none;border-left:1px solid #E5E5E5;"
                                              "background-color: rgb(255, 255, 255);}"));
    m_receivers->setModel(m_model);
    auto *members = new GroupMemberListDelegate(m_receivers, true);
    m_receivers->setItemDelegate(members);
    // Receivers and attachments each have their own delete slot, since the index passed along
    // belongs to a different model in each case.
    connect(members, &GroupMemberListDelegate::itemClicked, this, &SendBulkMessDialog::onDeleteItemsBtnClicked);
    m_receivers->setIconSize(QSize(20, 20));
    m_receivers->setAttribute(Qt::WA_MacShowFocusRect, false);
}
