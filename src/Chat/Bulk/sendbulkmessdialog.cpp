/*
 * Composes a bulk message and sends it: text with emoticons and screenshots, receiving persons and
 * departments, and attached files shown as tiles. Receivers and attachments are kept in m_model
 * and in the tiles, and are read back from there on sending. on_pushButton_2_clicked() takes the
 * text out of the input; sendOutgoing() names the files in the body, uploads them through m_thread
 * and only then hands the message to the chat and the store. buildForm() has to run first, since
 * it creates the composer, the tile list and the model the other methods use.
 */
#include "sendbulkmessdialog.h"

#include "Chat/Bulk/addfiledelegate.h"
#include "Chat/Bulk/buldthreadprogrssbar.h"
#include "Chat/Bulk/bulklists.h"
#include "Chat/Bulk/bulkstore.h"
#include "Chat/Bulk/sendbulkmessagethread.h"
#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Chat/chatviewservices.h"
#include "Chat/chattoolbutton.h"
#include "Chat/grabarrowmenu.h"
#include "Chat/Expression/expressionwidget.h"
#include "Text/vmfbody.h"
#include "Data/basemodel.h"
#include "Data/organizationmanager.h"
#include "Data/rolerules.h"
#include "Data/orgdepnode.h"
#include "Data/personnode.h"
#include "Tool/addmemberdlg.h"
#include "Network/imageinfo.h"
#include "Network/loginvalues.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/Grab/snipmanager.h"
#include "Tool/groupmemberlistdelegate.h"
#include "Tool/qbasemessagebox.h"
#include "Chat/Engine/pageservices.h"
#include "Tool/basetoolbutton.h"
#include "Data/searchdepnode.h"
#include "Data/searchmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Limit given to the picker when the role's batchPersonLimit is -1.
constexpr int PickerDefaultLimit = 200;
constexpr int PictureWidth = 100;
constexpr int PictureHeight = 84;
// Tiles carry two roles: Qt::UserRole is true on the add tile alone, and this one holds the full
// path of a file tile, whose text is just the file name.
constexpr int PathRole = Qt::UserRole + 1;

QStringList chooseFiles(QWidget *parent)
{
    return QFileDialog::getOpenFileNames(parent, SendBulkMessDialog::tr("Select File"), QStringLiteral("."));
}

// One chooser for the whole process, shared by the dialogs and made on first use, so it is ready
// whenever setFilesChooser() or the add tile asks for it.
SendBulkMessDialog::FilesChooser &filesChooser()
{
    static SendBulkMessDialog::FilesChooser chooser = chooseFiles;
    return chooser;
}

// The press itself toggles the button, with no hover look left behind.
void releaseButton(QToolButton *button)
{
    // Sent while the button is still handling the press: the release at (0, 0) lies inside the
    // button, so a checkable one toggles at once, and the real release later finds it no longer
    // pressed and does nothing. A caller gets the old isChecked() before this call and the new one
    // after it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
}

} // namespace

void SendBulkMessDialog::setFilesChooser(FilesChooser chooser)
{
    filesChooser() = chooser ? std::move(chooser) : chooseFiles;
}

SendBulkMessDialog::SendBulkMessDialog(const QString &bulkId, ChatManager &chat, QWidget *parent)
    : QWidget(parent)
    , m_bulkId(bulkId)
    , m_chat(&chat)
{
    // The form comes before the subscription: onQuickGrab() writes into the input, which
    // buildForm() creates. Without page services the dialog still works, but finished grabs do not
    // reach it.
    buildForm();
    if (PageServices *host = m_chat->pageServices())
        host->onGrabFinished(this, [this] { onQuickGrab(); });
}

SendBulkMessDialog::~SendBulkMessDialog() = default;

void SendBulkMessDialog::buildForm()
{
    setObjectName(QStringLiteral("SendBulkMessDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *background = new QFrame(this);
    background->setObjectName(QStringLiteral("background"));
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
    body->setContentsMargins(0, 0, 1, 1);
    body->addLayout(buildEditing(background));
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
    connect(m_fontButton, &QToolButton::pressed, this, &SendBulkMessDialog::onFontPressed);
    m_emoticonButton = chatToolButton(toolbar, tr("Select expression"), QStringLiteral("expression"), true);
    // Icons alone say nothing to a screen reader.
    m_emoticonButton->setAccessibleName(tr("Select expression"));
    m_emoticonButton->setObjectName(QStringLiteral("toolButton_4"));
    connect(m_emoticonButton, &QToolButton::pressed, this, &SendBulkMessDialog::on_toolButton_4_pressed);
    BaseToolButton *grab = chatToolButton(toolbar, tr("Grab screen"), QStringLiteral("grab"), false);
    connect(grab, &QToolButton::pressed, this, &SendBulkMessDialog::onGrabScreen);
    auto *grabArrow = new BaseToolButton(toolbar);
    QIcon arrowIcon;
    arrowIcon.addFile(QStringLiteral(":/images/Main/arrow_expand_normal.png"), QSize(), QIcon::Normal, QIcon::Off);
    arrowIcon.addFile(QStringLiteral(":/images/Main/arrow_expand_sel.png"), QSize(), QIcon::Active, QIcon::Off);
    arrowIcon.addFile(QStringLiteral(":/images/Main/arrow_expand_sel.png"), QSize(), QIcon::Normal, QIcon::On);
    grabArrow->setIcon(arrowIcon);
    grabArrow->setIconSize(QSize(9, 5));
    grabArrow->setFixedSize(9, 5);
    grabArrow->setToolButtonStyle(Qt::ToolButtonIconOnly);
    grabArrow->setAutoRaise(true);
    grabArrow->setToolTip(tr("Screenshot options"));
    grabArrow->setAccessibleName(tr("Screenshot options"));
    connect(setGrabArrowMenu(grabArrow, m_chat->settings(), tr("Grab screen"), tr("Hide current window when grab screen")),
            &QAction::triggered, this, &SendBulkMessDialog::onGrabScreen);
    auto *contactHolder = new QWidget(toolbar);
    contactHolder->setObjectName(QStringLiteral("widget_3"));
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
    m_attachments->setMaximumHeight(110);
    m_attachments->setFrameShape(QFrame::NoFrame);
    m_attachments->setViewMode(QListView::IconMode);
    m_attachments->setMovement(QListView::Static);
    m_attachments->setIconSize(QSize(32, 32));
    m_attachments->setGridSize(QSize(84, 64));
    m_attachments->setSpacing(6);
    // The order counts: setDragDropMode(NoDragDrop) also switches off acceptDrops, so drops are
    // allowed again after it. The view then starts no drags of its own, and dropped files are
    // handled in eventFilter().
    m_attachments->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_attachments->setAcceptDrops(true);
    m_attachments->viewport()->setAcceptDrops(true);
    m_attachments->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_attachments->setStyleSheet(QStringLiteral("QListView{padding:4px;border:none;background-color:white;}"));
    m_attachments->setAccessibleName(tr("Attachments"));
    // Stays the last tile: insertFileTile() is given positions counted from 0, in front of it, and
    // a click on it opens the chooser instead of removing it.
    auto *addTile = new QListWidgetItem;
    addTile->setData(Qt::UserRole, true);
    // Drawn as a bare "+".
    addTile->setData(Qt::AccessibleTextRole, tr("Add attachment"));
    addTile->setToolTip(tr("Add attachment"));
    m_attachments->addItem(addTile);
    auto *tiles = new addFileDelegate(m_attachments, true);
    m_attachments->setItemDelegate(tiles);
    connect(tiles, &addFileDelegate::itemClicked, this, &SendBulkMessDialog::onDeleteItemsBtnClicked2);
    // Both are watched because a drag event goes to the widget under the pointer, which is
    // normally the viewport and not the list itself.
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
    connect(m_cancel, &QPushButton::clicked, this, &SendBulkMessDialog::on_pushButton_3_clicked);
    connect(m_send, &QPushButton::clicked, this, &SendBulkMessDialog::on_pushButton_2_clicked);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_send);
    editing->addLayout(buttons);
    return editing;
}

void SendBulkMessDialog::buildReceivers(QWidget *background)
{
    m_model = new searchModel(m_chat->directory(), this);
    m_receivers = new QListView(background);
    m_receivers->setObjectName(QStringLiteral("listView"));
    m_receivers->setAccessibleName(tr("Receivers"));
    m_receivers->setFixedWidth(150);
    m_receivers->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_receivers->setFrameShape(QFrame::StyledPanel);
    m_receivers->setDragDropMode(QAbstractItemView::DropOnly);
    m_receivers->setStyleSheet(QStringLiteral("QListView{border:none;border-left:1px solid #E5E5E5;"
                                              "background-color: rgb(255, 255, 255);}"));
    m_receivers->setModel(m_model);
    auto *members = new GroupMemberListDelegate(m_receivers, true);
    m_receivers->setItemDelegate(members);
    connect(members, &GroupMemberListDelegate::itemClicked, this, &SendBulkMessDialog::onDeleteItemsBtnClicked);
    m_receivers->setIconSize(QSize(20, 20));
    m_receivers->setAttribute(Qt::WA_MacShowFocusRect, false);
}

InPutTextBrowser *SendBulkMessDialog::getInput() const
{
    return m_composer->input();
}

QString SendBulkMessDialog::ownId() const
{
    return m_chat->ownUserId();
}

void SendBulkMessDialog::warn(const QString &text)
{
    QBaseMessageBox::tell(this, text, QBaseMessageBox::warn);
}

// --- receivers ---------------------------------------------------------------

void SendBulkMessDialog::addPerson(const QString &id)
{
    // Rows, a resent message and the picker all come through here, so the user's own id and ids
    // that are not valid are dropped in one place, without a word to the user.
    if (!BulkLists::isValidId(id) || id == ownId())
        return;
    m_model->addPerson(new PersonNode(id, m_model));
}

void SendBulkMessDialog::addDepartment(const QString &id, const QString &name)
{
    if (!BulkLists::isValidId(id))
        return;
    QString shown = name;
    // Rows bring their display name along; the resend and the picker pass only an id, and the name
    // is then looked up in the organisation.
    if (shown.isEmpty()) {
        OrganizationManager *org = m_chat->directory().organizationManager();
        OrgDepNode *department = org ? org->departmentNode(id) : nullptr;
        // A department the organisation does not know cannot be expanded.
        if (!department)
            return;
        shown = department->name();
    }
    m_model->addDepartment(new search_DepNode(shown, id, m_model));
}

void SendBulkMessDialog::initSendUserListView(const QList<QModelIndex> &rows)
{
    for (const QModelIndex &row : rows) {
        const QString id = row.data(IdRole).toString();
        switch (row.data(NodeTypeRole).toInt()) {
        case BaseNode::Department:
            addDepartment(id, row.data(Qt::DisplayRole).toString());
            break;
        case BaseNode::Person:
            addPerson(id);
            break;
        default:
            break;
        }
    }
}

void SendBulkMessDialog::initSendUserListViewByResend(const QString &receivers)
{
    const BulkLists::Receivers list = BulkLists::readReceivers(receivers);
    for (const QString &id : list.departments)
        addDepartment(id);
    for (const QString &id : list.persons)
        addPerson(id);
}

QStringList SendBulkMessDialog::receiverPersons() const
{
    QStringList ids;
    // The cast holds because addPerson() puts in PersonNode objects; a node of another class among
    // the persons would break it.
    for (const BaseNode *node : m_model->root()->persons())
        ids.append(static_cast<const PersonNode *>(node)->id());
    return ids;
}

QStringList SendBulkMessDialog::receiverDepartments() const
{
    QStringList ids;
    for (const DepNode *node : m_model->root()->departments())
        ids.append(static_cast<const search_DepNode *>(node)->id());
    return ids;
}

void SendBulkMessDialog::on_toolButton_clicked()
{
    // Keys are built in the picker's own form, "Person@7" or "Dep@3", so its answer can be
    // compared directly. The two prefixes keep a person and a department with the same id apart.
    QSet<QString> present;
    for (const QString &id : receiverPersons())
        present.insert(QStringLiteral("Person@") + id);
    for (const QString &id : receiverDepartments())
        present.insert(QStringLiteral("Dep@") + id);
    DataManager &data = m_chat->directory();
    const int batchLimit = data.roleRules().batchPersonLimit;
    const int limit = batchLimit != -1 ? batchLimit : PickerDefaultLimit;
    addMemberDlg picker(limit, 0, QStringList(), false, true, this, data);
    picker.setWholeDepartments(true);
    if (picker.exec() != QDialog::Accepted)
        return;
    for (const QString &key : picker.newKeys()) {
        if (present.contains(key))
            continue;
        // A key must split into exactly two parts: "Dep@3" gives "Dep" and "3", while a key with
        // no "@" or with two is skipped.
        const QStringList parts = key.split(QLatin1Char('@'));
        if (parts.size() != 2)
            continue;
        if (parts.at(0) == QLatin1String("Dep"))
            addDepartment(parts.at(1));
        else if (parts.at(0) == QLatin1String("Person"))
            addPerson(parts.at(1));
        // Recorded as well, so a key the picker names twice is added once.
        present.insert(key);
    }
}

void SendBulkMessDialog::onDeleteItemsBtnClicked(const QModelIndex &index)
{
    // The message always keeps one receiver.
    if (m_model->rowCount() < 2 || !index.isValid())
        return;
    // Rows list the persons first and the departments after them, so a department's own index is
    // its row less the number of persons: with 3 persons, row 4 is department 1, the second one.
    const int persons = m_model->root()->personCount();
    switch (index.data(NodeTypeRole).toInt()) {
    case BaseNode::Department:
        m_model->removeDepartment(index.row() - persons);
        break;
    case BaseNode::Person:
        m_model->removePerson(index.row());
        break;
    default:
        break;
    }
}

// --- attachments -------------------------------------------------------------

bool SendBulkMessDialog::overSizeLimit(qint64 size) const
{
    // The role gives the limit as text in units of 1048576 bytes, "-1" for none. "20" allows 20 *
    // 1048576 = 20971520 bytes, and a file of exactly that size still passes; text that is not a
    // number reads as 0.
    const QString limit = m_chat->directory().roleRules().attachSizeLimit;
    if (limit == QLatin1String("-1"))
        return false;
    return size > limit.toLongLong() * 1048576;
}

void SendBulkMessDialog::insertFileTile(int position, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    auto *tile = new QListWidgetItem(QIcon(StyleTextBrowser::getFilePixmap(name)), name);
    tile->setData(PathRole, path);
    m_attachments->insertItem(position, tile);
}

bool SendBulkMessDialog::attachFiles(const QStringList &paths)
{
    // Each call starts at the front: with a and b attached, adding c gives c, a, b and the add
    // tile. The first file over the limit ends the call with a warning, and the files before it in
    // paths stay attached.
    int position = 0;
    for (const QString &path : paths) {
        if (overSizeLimit(QFileInfo(path).size())) {
            warn(tr("File can not send becauseof size!"));
            return false;
        }
        insertFileTile(position++, path);
    }
    return true;
}

QStringList SendBulkMessDialog::attachedPaths() const
{
    QStringList paths;
    for (int i = 0; i < m_attachments->count(); ++i) {
        QListWidgetItem *item = m_attachments->item(i);
        // The add tile has no path and would otherwise enter the result as an empty string.
        if (!item->data(Qt::UserRole).toBool())
            paths.append(item->data(PathRole).toString());
    }
    return paths;
}

void SendBulkMessDialog::onDeleteItemsBtnClicked2(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (index.data(Qt::UserRole).toBool()) {
        attachFiles(filesChooser()(this));
        return;
    }
    // takeItem() gives the item up to the caller, so it has to be deleted here.
    delete m_attachments->takeItem(index.row());
}

bool SendBulkMessDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_attachments && watched != m_attachments->viewport())
        return QWidget::eventFilter(watched, event);
    const QString uris = QStringLiteral("text/uri-list");
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types. Returning
        // true ends the event here, with the drag accepted; false passes it on to the list's own
        // handling.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (!drag->mimeData()->hasFormat(uris))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    if (event->type() != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    if (!drop->mimeData()->hasFormat(uris))
        return false;
    if (m_chat->directory().roleRules().fileSendDisabled) {
        warn(tr("File upload is disabled!"));
        return true;
    }
    QStringList paths;
    for (const QUrl &url : drop->mimeData()->urls()) {
        // Web links and other remote URLs give an empty path and are left out. If only folders or
        // such links were dropped, paths stays empty and nothing is attached.
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // Folders are not attachments.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            paths.append(path);
    }
    // The drop is accepted only if it held URLs and no file was over the limit; otherwise it ends
    // here, although files ahead of the large one are already attached.
    if (drop->mimeData()->urls().isEmpty() || !attachFiles(paths))
        return true;
    drop->acceptProposedAction();
    return false;
}

// --- font, emoticons, screenshots --------------------------------------------

void SendBulkMessDialog::onFontPressed()
{
    // Read before the release below, so the state is still the old one: an unchecked button is
    // about to become checked, hence the negation. With the two steps swapped, the bar would show
    // when it should hide.
    m_composer->showFontBar(!m_fontButton->isChecked());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_fontButton, &release);
}

void SendBulkMessDialog::on_toolButton_4_pressed()
{
    // Here the button toggles first, so isChecked() below is the new state: checked means open a
    // panel, unchecked means the press closed the one that was there.
    releaseButton(m_emoticonButton);
    if (m_expression)
        m_expression->deleteLater();
    m_expression = nullptr;
    if (!m_emoticonButton->isChecked())
        return;
    const QPoint corner = m_emoticonButton->mapToGlobal(QPoint(0, 0));
    m_expression = m_composer->showEmoticons(corner);
    // Places the panel under the button and roughly centred on its left edge: with the corner at
    // (300, 100), a width hint of 400 and a button 24 high, it goes to (110, 128).
    m_expression->move(corner.x() - m_expression->sizeHint().width() / 2 + 10,
                       corner.y() + m_emoticonButton->height() + 4);
    connect(m_expression, &ExpressionWidget::expressionSelected, this, &SendBulkMessDialog::onExpressionHide);
    connect(m_expression, &ExpressionWidget::sgnHide, this, &SendBulkMessDialog::onExpressionHide);
}

void SendBulkMessDialog::onExpressionSelected(const QString &code, const QString &path)
{
    getInput()->insertGif(code, path);
}

void SendBulkMessDialog::onExpressionHide()
{
    // The wait lets a press on the button that also hides the panel be handled first. The button
    // is then still checked, so the press unchecks it and drops the panel; without the wait it
    // would already be unchecked, and the press would open a new panel.
    QTimer::singleShot(100, this, &SendBulkMessDialog::hideExpression);
}

void SendBulkMessDialog::hideExpression()
{
    // Already null when a button press dropped the panel, or when both signals of the panel came
    // and this is the second call.
    if (!m_expression)
        return;
    m_emoticonButton->setChecked(false);
    m_expression->deleteLater();
    m_expression = nullptr;
}

void SendBulkMessDialog::onGrabScreen()
{
    const bool hideWindow = m_chat->settings().grabWithoutWindow();
    // Tracked, as the window could be destroyed while the picture is taken. Its geometry is kept
    // because hiding and showing a window may move it.
    QPointer<QWidget> panel = window();
    const QRect geometry = panel->geometry();
    if (hideWindow)
        panel->hide();
    SnipManager snip;
    const QImage picture = snip.getPixmap(this);
    if (hideWindow && panel) {
        panel->show();
        panel->setGeometry(geometry);
    }
    if (picture.isNull())
        return;
    QTextCursor cursor = getInput()->textCursor();
    getInput()->insertScaledImage(cursor, picture, PictureWidth, PictureHeight, QString());
}

void SendBulkMessDialog::onQuickGrab()
{
    // Only the compose view the user is looking at takes the picture.
    if (!isVisible() || !window()->isActiveWindow())
        return;
    const QImage picture = QApplication::clipboard()->image();
    if (picture.isNull())
        return;
    QApplication::clipboard()->setImage(picture);
    QTextCursor cursor = getInput()->textCursor();
    getInput()->insertScaledImage(cursor, picture, PictureWidth, PictureHeight, QString());
    window()->activateWindow();
    // Focus is set from the event loop, once this handler has returned; with the input as context,
    // the call is dropped if the input is destroyed first.
    QTimer::singleShot(0, getInput(), [input = getInput()] { input->setFocus(); });
}

// --- sending -----------------------------------------------------------------

bool SendBulkMessDialog::upload(const QStringList &paths, const QStringList &guids, const QList<ImageInfo> &images)
{
    const LoginValues *login = m_chat->loginValues();
    if (!login)
        return false;
    // Made once, with the file server of the login at that time, and reused for later messages;
    // the thread remembers the guids it has stored.
    if (!m_thread)
        m_thread = new SendBulkMessageThread(login->fileServerHost, login->fileServerPort, login->siteId, this);
    m_thread->setItems(paths, guids, images);
    // The dialog lives on the stack, and Qt cuts its connections when it is destroyed, so the
    // reused thread does not signal a past one.
    buldThreadProgrssBar progress(this);
    connect(m_thread, &SendBulkMessageThread::fileUploaded, &progress, &buldThreadProgrssBar::onValueChange);
    // finished() comes from the worker thread and is queued for the dialog, so even an upload that
    // ends before exec() closes it once its loop runs.
    connect(m_thread, &QThread::finished, &progress, &QDialog::reject);
    m_thread->upload();
    progress.exec();
    if (!m_thread->succeeded())
        qCWarning(lcChat) << "bulk upload failed:" << m_thread->error();
    return m_thread->succeeded();
}

void SendBulkMessDialog::on_pushButton_2_clicked()
{
    InPutTextBrowser *input = getInput();
    if (input->document()->isEmpty()) {
        warn(tr("Your message cannot be blank."));
        return;
    }
    // A message taken earlier may still be waiting for its ready() signal; a second click must not
    // take another in the meantime.
    if (m_outgoing)
        return;
    m_outgoing = input->takeMessage();
    if (m_outgoing->isReady())
        sendOutgoing();
    else
        connect(m_outgoing, &OutgoingMessage::ready, this, &SendBulkMessDialog::sendOutgoing);
}

void SendBulkMessDialog::sendOutgoing()
{
    if (!m_outgoing)
        return;
    QString body = m_outgoing->body();
    const QString subject = m_outgoing->subject();
    const QList<ImageInfo> images = m_outgoing->images();
    // Everything needed has been copied out by now. deleteLater() is used because this slot may be
    // running inside the object's own ready() signal; clearing the pointer lets a later click take
    // a new message.
    m_outgoing->deleteLater();
    m_outgoing = nullptr;

    const QStringList paths = attachedPaths();
    QString attachments;
    if (!images.isEmpty() || !paths.isEmpty()) {
        // One new guid per path, by index: the same guid goes into the body, the attachment entry
        // and the upload, which ties the three together.
        QStringList guids;
        for (int i = 0; i < paths.size(); ++i)
            guids.append(ChatManager::newId());
        QList<BulkLists::Attachment> entries;
        for (int i = 0; i < paths.size(); ++i) {
            const QFileInfo file(paths.at(i));
            body = VmfBody::addAttachment(body, file.fileName(), quint64(file.size()), guids.at(i));
            // The entry of the file nearest the add tile comes first.
            entries.prepend({file.fileName(), quint64(file.size()),
                             file.lastModified().toMSecsSinceEpoch() * 1000, guids.at(i)});
        }
        attachments = BulkLists::writeAttachments(entries);
        // Uploaded before the sending, as the body already names these files; if it fails, the
        // message is neither sent nor stored.
        if (!upload(paths, guids, images)) {
            warn(tr("Failed to upload file."));
            return;
        }
    }
    const QString receivers = BulkLists::writeReceivers({receiverPersons(), receiverDepartments()});
    // The stored copy gets the same id, receivers, attachments and final body, with the files
    // added above, as the message that goes out.
    m_chat->addMsgSendMultiMsgPacket(receivers, attachments, m_bulkId, subject, body);
    BulkStore::saveSent(m_chat, m_bulkId, QDateTime::currentDateTime(), body, subject, receivers,
                                 attachments);
}

void SendBulkMessDialog::on_pushButton_3_clicked()
{
    emit sgnClose();
}
