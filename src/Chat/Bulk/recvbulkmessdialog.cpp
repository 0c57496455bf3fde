/*
 * Shows one bulk message with its receivers, body and attachments, and lets the user download,
 * forward, reply or send again. display() comes first: it fills m_readers, which maps each
 * receiver to whether they have read, and has appendMessage parse the body and pass its files to
 * m_attachments. Reader lists arrive later through populateModel or populateFromReply, and both
 * end in applyReaders, which raises flags and rebuilds the tree. updateModelItem moves a single
 * reader instead. These calls mark only receivers that display() has already entered.
 */
#include "recvbulkmessdialog.h"

#include "Chat/Bulk/addfiledelegate.h"
#include "Chat/Bulk/buldthreadprogrssbar.h"
#include "Chat/Bulk/bulklists.h"
#include "Chat/Bulk/bulkstore.h"
#include "Chat/Bulk/recvbulkmessagethread.h"
#include "Chat/Engine/chatcontext.h"
#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Chat/chatviewservices.h"
#include "Text/vmfbody.h"
#include "Data/basemodel.h"
#include "Data/depnode.h"
#include "Data/organizationmanager.h"
#include "Data/rolerules.h"
#include "Data/personnode.h"
#include "Tool/addmemberdlg.h"
#include "Network/fieldbounds.h"
#include "Network/loginvalues.h"
#include "Text/styletextbrowser.h"
#include "Tool/qbasemessagebox.h"
#include "View/baseproxymodel.h"
#include "View/orgtreeview.h"
#include "Tool/sharedicon.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>
#include <memory>

namespace {

// Bulk receivers are listed without their folders' row height.
constexpr int ReceiverRowMode = 2;
// Used when the role's batchPersonLimit is -1.
constexpr int PickerDefaultLimit = 200;

QString chooseFolder(QWidget *parent)
{
    return QFileDialog::getExistingDirectory(parent, RecvBulkMessDialog::tr("Open Directory"), QStringLiteral("/home"),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

// One chooser shared by every dialog, returned by reference so that setFolderChooser can replace
// it.
RecvBulkMessDialog::FolderChooser &folderChooser()
{
    static RecvBulkMessDialog::FolderChooser chooser = chooseFolder;
    return chooser;
}

QToolButton *makeToolButton(QWidget *parent, const QString &objectName, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(SharedIcon::of(icon));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setMinimumSize(71, 28);
    // Never narrower than its picture and whole text.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

// The ids of the persons under node; none without one.
QStringList personIds(const DepNode *node)
{
    QStringList ids;
    if (node) {
        for (const BaseNode *person : node->persons())
            ids.append(static_cast<const PersonNode *>(person)->id());
    }
    return ids;
}

} // namespace

void RecvBulkMessDialog::setFolderChooser(FolderChooser chooser)
{
    // An empty chooser brings back the default, so the shared function can always be called.
    folderChooser() = chooser ? std::move(chooser) : chooseFolder;
}

RecvBulkMessDialog::RecvBulkMessDialog(ChatManager &chat, QWidget *parent)
    : QWidget(parent)
    , m_chat(&chat)
{
    // Must come first: the connections below need the tree and buttons it makes.
    buildForm();
    m_model = new BaseModel(new DepNode(QString(), nullptr), m_chat->directory(), this);
    m_proxy = new baseProxyModel(this);
    m_proxy->setRowMode(ReceiverRowMode);
    m_proxy->setSourceModel(m_model);
    m_tree->setModel(m_proxy);
    // A view forgets which folders were open when its model is reset, and rebuildTree resets it
    // each time.
    connect(m_model, &QAbstractItemModel::modelReset, m_tree, &QTreeView::expandAll);
    connect(m_forward, &QToolButton::released, this, &RecvBulkMessDialog::OnBtnforwardPressed);
    connect(m_download, &QToolButton::released, this, &RecvBulkMessDialog::OnBtnDownPressed);
    connect(m_sendAgain, &QPushButton::pressed, this, &RecvBulkMessDialog::OnBtnReSendPressed);
    connect(m_reply, &QPushButton::pressed, this, &RecvBulkMessDialog::OnBtnReplyPressed);
    // Both ends are this object on one thread, so the slot runs before emit returns. appendMessage
    // relies on that: m_attachments is complete when it decides whether the buttons are enabled.
    connect(this, &RecvBulkMessDialog::sgnDownloadFile, this, &RecvBulkMessDialog::onDownloadFile);
    m_rowTimer = new QTimer(this);
    // At 0 the timer fires whenever the event loop has dealt with its waiting events, so a long
    // attachment list fills up while the window still answers.
    m_rowTimer->setInterval(0);
    connect(m_rowTimer, &QTimer::timeout, this, &RecvBulkMessDialog::buildRows);
}

// The download thread is a child of this widget and is deleted with it; its own destructor cancels
// a run under way and waits for it.
RecvBulkMessDialog::~RecvBulkMessDialog() = default;

void RecvBulkMessDialog::buildForm()
{
    setObjectName(QStringLiteral("RecvBulkMessDialog"));
    setMinimumSize(200, 250);
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *background = new QFrame(this);
    // The style sheet picks the frame by this name, which keeps its grey and round corners off the
    // frames inside it.
    background->setObjectName(QStringLiteral("background"));
    background->setMinimumSize(200, 200);
    background->setStyleSheet(QStringLiteral(
        "QFrame#background{background:#E5E5E5;border-bottom-left-radius:3px;border-bottom-right-radius:3px}"
        "QPushButton{background:#EEF7FD;min-height:16px}QPushButton:hover{background-color:#CDCDCD}"
        "QPushButton:pressed{background:#AFAFAF}"));
    grid->addWidget(background, 0, 0);

    auto *outer = new QVBoxLayout(background);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *top = new QHBoxLayout;
    m_receiversLabel = new QLabel(background);
    m_receiversLabel->setObjectName(QStringLiteral("label_Recievers"));
    // The same width as the tree and the note under it, so the heading stands exactly over its
    // column.
    m_receiversLabel->setFixedWidth(150);
    m_receiversLabel->setMinimumHeight(30);
    m_receiversLabel->setIndent(10);
    auto *contentLabel = new QLabel(tr("Message Content"), background);
    contentLabel->setObjectName(QStringLiteral("label_2"));
    contentLabel->setMinimumWidth(200);
    contentLabel->setFixedHeight(30);
    top->addWidget(m_receiversLabel);
    top->addWidget(contentLabel);
    outer->addLayout(top);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    // Sets m_tree, which the layout below takes in, so it has to run before that.
    buildReceiverTree(background);
    auto *receivers = new QVBoxLayout;
    receivers->setSpacing(0);
    receivers->addWidget(m_tree);
    m_readersCutLabel = new QLabel(background);
    m_readersCutLabel->setObjectName(QStringLiteral("label_readersCut"));
    m_readersCutLabel->setTextFormat(Qt::PlainText);
    m_readersCutLabel->setWordWrap(true);
    m_readersCutLabel->setFixedWidth(150);
    m_readersCutLabel->setIndent(4);
    m_readersCutLabel->setStyleSheet(QStringLiteral("background:white;color:#7F7F7F"));
    // Stays hidden until applyReaders gets a list with entries left out.
    m_readersCutLabel->hide();
    receivers->addWidget(m_readersCutLabel);
    middle->addLayout(receivers);

    middle->addLayout(buildMessageColumn(background));
    outer->addLayout(middle);
}

void RecvBulkMessDialog::buildReceiverTree(QWidget *background)
{
    m_tree = new OrgTreeView(background);
    m_tree->setObjectName(QStringLiteral("treeView_Recv"));
    m_tree->setFixedWidth(150);
    m_tree->setMinimumHeight(200);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(14);
    m_tree->setRootIsDecorated(false);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->header()->hide();
    m_tree->setAnimated(true);
    m_tree->setIconSize(QSize(24, 24));
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_tree->setStyleSheet(QStringLiteral("QTreeView{background:white;}QTreeView::item:selected{background:#fdecaa;}"
                                         "QTreeView::item:hover{background:#fbefc0;}"));
}

// The column is returned without a parent; the caller's addLayout takes it over. It also sets the
// browser, list, label and button members that the constructor and display() use.
QVBoxLayout *RecvBulkMessDialog::buildMessageColumn(QWidget *background)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    m_browser = new StyleTextBrowser(m_chat->directory().pictures(), background, true, ChatViewServices::of(*m_chat).context());
    m_browser->setObjectName(QStringLiteral("textBrowser"));
    m_browser->setReadOnly(true);
    m_browser->setMinimumSize(100, 100);
    m_browser->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_browser);

    auto *attachLabel = new QLabel(tr("Attachments List"), background);
    attachLabel->setObjectName(QStringLiteral("label_3"));
    attachLabel->setFixedHeight(24);
    attachLabel->setIndent(10);
    m_forward = makeToolButton(background, QStringLiteral("btn_forward"), QStringLiteral(":/images/Chat/forward_btn_down.png"));
    m_forward->setText(tr("forward"));
    m_download = makeToolButton(background, QStringLiteral("btn_Down"), QStringLiteral(":/images/Chat/download_btn_move.png"));
    m_download->setText(tr("DownLoad"));
    column->addWidget(attachLabel);
    // A row of its own, wrapped: beside the list's buttons it was clipped
    // and squeezed their texts.
    m_cutLabel = new QLabel(background);
    m_cutLabel->setObjectName(QStringLiteral("label_cut"));
    m_cutLabel->setTextFormat(Qt::PlainText);
    m_cutLabel->setWordWrap(true);
    m_cutLabel->setIndent(10);
    m_cutLabel->setStyleSheet(QStringLiteral("color:#7F7F7F"));
    m_cutLabel->hide();
    column->addWidget(m_cutLabel);

    m_list = new QListWidget(background);
    m_list->setObjectName(QStringLiteral("listWidget_Attachment"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setWrapping(true);
    m_list->setIconSize(QSize(32, 32));
    m_list->setSpacing(4);
    m_list->setGridSize(QSize(86, 64));
    m_list->setFixedHeight(95);
    m_list->setFrameShape(QFrame::NoFrame);
    // Static keeps the user from dragging icons about, so the rows stay in the order of
    // m_attachments.
    m_list->setMovement(QListView::Static);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->setStyleSheet(QStringLiteral("QListWidget{border:none;background-color:white;}"));
    m_list->setItemDelegate(new addFileDelegate(m_list, false));
    column->addWidget(m_list);

    // Clear of the window's bottom and right edges.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 8, 6);
    // The list's buttons under it, where the panel of its smallest size
    // leaves them room for their whole texts.
    buttons->addWidget(m_forward);
    buttons->addWidget(m_download);
    buttons->addStretch();
    m_sendAgain = new QPushButton(tr("Send again"), background);
    m_sendAgain->setObjectName(QStringLiteral("btn_reSend"));
    m_sendAgain->setMinimumSize(80, 18);
    m_reply = new QPushButton(tr("Reply"), background);
    m_reply->setObjectName(QStringLiteral("btn_reply"));
    m_reply->setMinimumSize(80, 18);
    buttons->addWidget(m_sendAgain);
    buttons->addWidget(m_reply);
    column->addLayout(buttons);
    return column;
}

QString RecvBulkMessDialog::ownId() const
{
    return m_chat->ownUserId();
}

void RecvBulkMessDialog::collectMembers(const QString &departmentId, QStringList &ids, QSet<QString> &seen) const
{
    // Without an organization manager the department adds no one, and the receiver count then
    // covers only the persons named one by one.
    OrganizationManager *org = m_chat->directory().organizationManager();
    if (!org)
        return;
    // The tree's member lists, without building a node per member: a large
    // department costs one pass over its ids.
    for (const QString &id : org->getDepPersonList(departmentId)) {
        // The caller passes the same set for each department, so someone in two of them is taken
        // once: {u1, u2} and then {u2, u3} give u1, u2, u3. An id put into the set beforehand is
        // left out, which is how display() drops the user.
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
}

// Counts an id only the first time, so m_receiverCount matches the entries of m_readers. A person
// named alone and again through a department is one receiver, and a repeat does not touch the
// flag.
void RecvBulkMessDialog::addReceiver(const QString &id, bool read)
{
    if (m_readers.contains(id))
        return;
    m_readers.insert(id, read);
    ++m_receiverCount;
}

void RecvBulkMessDialog::display(const QDateTime &time, const QString &msgId, const QString &content,
                                 const QString &senderId, const QString &receivers, const QString &attachments,
                                 const QString &subject, int droppedFiles)
{
    m_droppedFiles = droppedFiles;
    m_time = time;
    m_senderId = senderId;
    m_msgId = msgId;
    // Kept as they came for the buttons: sending again uses the receivers' text, and forwarding
    // uses the content, subject and attachments' text.
    m_receivers = receivers;
    m_content = content;
    m_subject = subject;
    m_attachmentsText = attachments;
    m_readers.clear();
    m_receiverCount = 0;

    const QString own = ownId();
    // Without the test for an empty id, a message with no sender would pass as the user's own
    // while no user id is known.
    const bool ownMessage = !own.isEmpty() && m_senderId == own;
    m_sendAgain->setVisible(ownMessage);
    m_reply->setVisible(!ownMessage);
    if (ownMessage) {
        // The sender is no receiver: the server delivers to the others of a
        // department the sender belongs to, and the count says how many.
        const BulkLists::Receivers list = BulkLists::readReceivers(receivers);
        QSet<QString> seen{own};
        for (const QString &id : list.persons) {
            if (id != own)
                addReceiver(id, false);
        }
        // With u2 and u3 named and a department of the user, u3 and u4, members becomes u3 and u4;
        // addReceiver then ignores the second u3 and the count is 3.
        QStringList members;
        for (const QString &department : list.departments)
            collectMembers(department, members, seen);
        for (const QString &id : qAsConst(members))
            addReceiver(id, false);
    } else {
        for (const QString &id : BulkLists::readReceivedIds(receivers))
            addReceiver(id, false);
    }
    m_receiversLabel->setText(tr("Recievers(%1)").arg(m_receiverCount));
    appendMessage(msgId, senderId, time, content);
    // Nothing is known of readers yet, so everyone is put under one folder.
    rebuildTree(false);
}

void RecvBulkMessDialog::appendMessage(const QString &msgId, const QString &senderId, const QDateTime &time,
                                       const QString &content)
{
    // Read in one pass: a body listing 100,000 files builds no tree of them.
    const BulkLists::Body body = BulkLists::readBody(content, FieldBounds::BulkAttachments);
    if (body.ok) {
        // May be null; the files are then still listed, only without a server, and
        // OnBtnDownPressed asks for the login again by itself.
        const LoginValues *login = m_chat->loginValues();
        for (const BulkLists::BodyFile &file : body.files) {
            struct_DownInfo info;
            // Only the login's file server is ever contacted.
            if (login) {
                info.ip = login->fileServerHost;
                info.port = login->fileServerPort;
            }
            info.fileId = file.fileId;
            info.senderId = senderId;
            info.time = time;
            info.msgId = msgId;
            info.fileName = file.name;
            info.size = file.size;
            emit sgnDownloadFile(info, QString());
        }
        // Adds the files the caller reports as dropped to those this body named. With 3 files
        // kept, 5 named here and 2 dropped earlier, the note says the first 3 of 7.
        const int listed = body.listed + m_droppedFiles;
        if (listed > body.files.size()) {
            m_cutLabel->setText(tr("Only the first %1 of the %2 attachments are listed")
                                    .arg(body.files.size())
                                    .arg(listed));
            m_cutLabel->show();
        }
        // A body that holds nothing but files adds no empty message to the browser.
        if (body.showsSomething) {
            const QString name = m_chat->context().registeredName(senderId);
            m_browser->appendMessage(msgId, senderId, time, name, body.shown, ChatManager::Read, 0);
        }
    } else {
        // The receivers and buttons are still shown; only the text and the files are missing.
        qCInfo(lcChat) << "bulk message" << msgId << "has a body that cannot be read";
    }
    // Asks the list of files and not the rows, which may still be waiting for their turn.
    const bool withFiles = !m_attachments.isEmpty();
    m_download->setEnabled(withFiles);
    m_forward->setEnabled(withFiles);
}

// m_attachmentCount is the number of rows already built, not of files. While it is below
// RowsPerTurn each file gets its row at once; from then on the file is only stored and the timer
// is started to catch up.
void RecvBulkMessDialog::onDownloadFile(const struct_DownInfo &info, const QString &text)
{
    Q_UNUSED(text)
    m_attachments.append(info);
    // The first rows at once, the others a slice a turn.
    if (m_attachmentCount < RowsPerTurn && !m_rowTimer->isActive())
        buildRows();
    else
        m_rowTimer->start();
}

void RecvBulkMessDialog::buildRows()
{
    // For a slice of 50 and 120 files, the first 50 rows come as the files arrive, and two timer
    // turns add 50 and then 20.
    const int end = qMin(m_attachments.size(), m_attachmentCount + RowsPerTurn);
    // The counter is both the row and the index into m_attachments, so row n shows file n. It must
    // advance only together with an inserted row.
    for (; m_attachmentCount < end; ++m_attachmentCount) {
        const QString &name = m_attachments.at(m_attachmentCount).fileName;
        auto *item = new QListWidgetItem(QIcon(StyleTextBrowser::getFilePixmap(name)), name);
        item->setData(Qt::UserRole, true);
        m_list->insertItem(m_attachmentCount, item);
    }
    // The timer repeats, so it has to be stopped once the rows have caught up, or with an interval
    // of 0 it would keep the event loop busy for nothing.
    if (m_attachmentCount == m_attachments.size())
        m_rowTimer->stop();
    else
        m_rowTimer->start();
}

// Builds both folders anew from m_readers. With split false the flags are ignored and everyone
// goes under Unread; with split true each receiver goes by their flag.
void RecvBulkMessDialog::rebuildTree(bool split)
{
    // The nodes under the root are replaced between the begin and end of a reset, so views do not
    // hold on to rows that are gone.
    m_model->velBeginResetModel();
    DepNode *root = m_model->root();
    root->clear();
    // Owned here until the root takes them, so a folder that is not shown is freed when this
    // method returns.
    auto read = std::make_unique<DepNode>(tr("Readed"), m_model);
    auto unread = std::make_unique<DepNode>(tr("Unread"), m_model);
    QStringList readIds;
    QStringList unreadIds;
    for (auto it = m_readers.constBegin(); it != m_readers.constEnd(); ++it)
        (split && it.value() ? readIds : unreadIds).append(it.key());
    for (PersonNode *node : PersonNode::createMany(readIds, m_model))
        read->addPerson(node);
    for (PersonNode *node : PersonNode::createMany(unreadIds, m_model))
        unread->addPerson(node);
    // The root owns the folders it shows; the others go here.
    m_readNode = nullptr;
    m_unreadNode = nullptr;
    // After a split an empty folder is left out and its pointer stays null, which updateModelItem
    // and personIds test for. Before a split Unread is shown even when it is empty.
    if (split && read->personCount() > 0) {
        m_readNode = read.release();
        root->addDepartment(m_readNode);
    }
    if (!split || unread->personCount() > 0) {
        m_unreadNode = unread.release();
        root->addDepartment(m_unreadNode);
    }
    m_model->velEndResetModel();
}

void RecvBulkMessDialog::populateModel(int kind, const QString &readers)
{
    // Raising the number makes an answer still being read on a worker out of date, so it cannot be
    // applied over this one.
    ++m_readerLists;
    // Only kind 1 reads the text, here on the calling thread. Other kinds bring an empty list, and
    // the tree is split by the flags already set.
    applyReaders(kind, kind == 1 ? BulkReaderList::read(readers.toUtf8(), m_readers.size()) : BulkReaderList());
}

void RecvBulkMessDialog::populateFromReply(int kind, const QByteArray &readers)
{
    // Each answer remembers its own number. If two come close together, the first no longer
    // matches m_readerLists when its worker is done and is dropped, whichever finishes first.
    const quint64 list = ++m_readerLists;
    if (kind != 1) {
        applyReaders(kind, BulkReaderList());
        return;
    }
    // No one can have read it but a receiver: a longer answer is not read on.
    const int most = qMin(m_readers.size(), FieldBounds::BulkReceivers);
    // As the dialog is the receiver, the function runs on its thread, where m_readerLists needs no
    // lock, and it is not called once the dialog is gone.
    BulkReaderListJob::start(readers, most, this, [this, kind, list](const BulkReaderList &read) {
        if (list == m_readerLists)
            applyReaders(kind, read);
    });
}

// Flags are only raised here, so a reader known from an earlier list or notice stays a reader even
// if this list does not name them.
void RecvBulkMessDialog::applyReaders(int kind, const BulkReaderList &list)
{
    for (const QString &id : list.ids) {
        // Someone the message did not go to cannot have read it.
        auto it = m_readers.find(id);
        if (it != m_readers.end())
            it.value() = true;
    }
    // Other kinds bring no list, so they leave an earlier note as it stands.
    if (kind == 1) {
        m_readersCutLabel->setVisible(list.leftOut > 0);
        // leftOut has 64 bits but the plural count of tr() is an int, so larger numbers are held
        // at the int maximum instead of wrapping.
        m_readersCutLabel->setText(tr("%Ln more entries of the reader list were not read", nullptr,
                                      int(qMin<qint64>(list.leftOut, std::numeric_limits<int>::max()))));
    }
    rebuildTree(true);
}

void RecvBulkMessDialog::updateModelItem(const QString &userId, const QString &name)
{
    Q_UNUSED(name)
    // Kept with the flags too: a reader list read apart and applied after
    // this notice must not move the reader back.
    auto known = m_readers.find(userId);
    if (known != m_readers.end())
        known.value() = true;
    // No Unread folder means that everyone shown has read the message, or that nothing is
    // displayed yet.
    if (!m_unreadNode)
        return;
    int row = -1;
    const QVector<BaseNode *> &unread = m_unreadNode->persons();
    for (int i = 0; i < unread.size(); ++i) {
        if (static_cast<PersonNode *>(unread.at(i))->id() == userId) {
            row = i;
            break;
        }
    }
    // The id belongs to no receiver or was moved before, so a repeated notice adds no second row.
    if (row < 0)
        return;
    // The first reader brings the folder with them. Row 0 puts it above Unread, the order
    // rebuildTree uses.
    if (!m_readNode) {
        m_readNode = new DepNode(tr("Readed"), m_model);
        m_model->insertDepartment(m_readNode, 0);
    } else if (m_readNode->personCount() == 0 && m_model->root()->indexOfDepartment(m_readNode) < 0) {
        m_model->insertDepartment(m_readNode, 0);
    }
    // The move goes through the model's own calls and not through a rebuild, so one notice does
    // not cost new nodes for every receiver.
    m_model->removePerson(row, m_unreadNode);
    m_model->addPerson(new PersonNode(userId, m_model), m_readNode);
    // There was no reset here to open the folders, and one just inserted starts closed.
    m_tree->expandAll();
    // Keeps the rule of rebuildTree that an empty folder is not shown after a split. The pointer
    // has to be cleared along with it, since the next notice would search that folder.
    if (m_unreadNode->personCount() == 0) {
        m_model->removeDepartment(m_model->root()->indexOfDepartment(m_unreadNode));
        m_unreadNode = nullptr;
    }
}

// Answers from the tree and not from the flags, so it is empty as long as no Readed folder is
// shown.
QStringList RecvBulkMessDialog::readIds() const
{
    return personIds(m_readNode);
}

QStringList RecvBulkMessDialog::unreadIds() const
{
    return personIds(m_unreadNode);
}

void RecvBulkMessDialog::OnBtnDownPressed()
{
    if (m_attachments.isEmpty())
        return;
    // Made at the first download and used again for later ones, so it keeps the server and site of
    // the login at that time. Without a login nothing starts.
    if (!m_downloadThread) {
        const LoginValues *login = m_chat->loginValues();
        if (!login)
            return;
        m_downloadThread = new RecvBulkMessageThread(login->fileServerHost, login->fileServerPort, login->siteId,
                                                     this);
        // Connected once, with the thread; connecting at each download would show every failure
        // several times.
        connect(m_downloadThread, &RecvBulkMessageThread::error, this, &RecvBulkMessDialog::onDownError);
    }
    const QString folder = folderChooser()(this);
    // An empty path means the user closed the chooser without a folder.
    if (folder.isEmpty())
        return;
    // Lives only for this run, and its connections go with it, so the thread that stays behind
    // does not signal a dialog that is gone.
    buldThreadProgrssBar progress(this);
    connect(m_downloadThread, &RecvBulkMessageThread::fileUploaded, &progress, &buldThreadProgrssBar::onValueChange);
    // Emitted on the worker thread and so queued: even a run that ends very quickly closes the
    // dialog from inside exec(), not before it opens.
    connect(m_downloadThread, &QThread::finished, &progress, &QDialog::reject);
    m_downloadThread->download(m_attachments, folder + QLatin1Char('/'));
    progress.exec();
}

// Comes once for each failure of a run, so several failed files bring several boxes, all with the
// same words.
void RecvBulkMessDialog::onDownError(const QString &fileName, const QString &text)
{
    Q_UNUSED(fileName)
    Q_UNUSED(text)
    QBaseMessageBox::tell(this, tr("Failed to download file."), QBaseMessageBox::warn);
}

void RecvBulkMessDialog::OnBtnforwardPressed()
{
    DataManager &data = m_chat->directory();
    const int batchLimit = data.roleRules().batchPersonLimit;
    // A limit of -1 falls back to 200; other values are passed on as they are.
    const int limit = batchLimit != -1 ? batchLimit : PickerDefaultLimit;
    addMemberDlg picker(limit, 0, QStringList(), false, true, this, data);
    picker.setWindowTitle(tr("Add person"));
    picker.setWholeDepartments(true);
    if (picker.exec() != QDialog::Accepted || picker.newKeys().isEmpty())
        return;
    const QString own = ownId();
    BulkLists::Receivers receivers;
    for (const QString &key : picker.selectedKeys()) {
        // Keys have the form "Dep@d7" or "Person@u2"; one that does not split into exactly two
        // parts is skipped. These two give the receiver text "u2;Vel_Dept:d7", persons first.
        const QStringList parts = key.split(QLatin1Char('@'));
        if (parts.size() != 2)
            continue;
        if (parts.at(0) == QLatin1String("Dep"))
            receivers.departments.append(parts.at(1));
        else if (parts.at(0) == QLatin1String("Person") && parts.at(1) != own && !receivers.persons.contains(parts.at(1)))
            receivers.persons.append(parts.at(1));
    }
    if (m_content.isEmpty())
        return;
    // A forwarded message needs an id of its own: saving it under the old one would replace the
    // stored rows of that message. The packet and the saved copy share the new id.
    const QString id = ChatManager::newId();
    const QString list = BulkLists::writeReceivers(receivers);
    // The attachments' text goes out as it came in; no file is uploaded again here.
    m_chat->addMsgSendMultiMsgPacket(list, m_attachmentsText, id, m_subject, m_content);
    BulkStore::saveSent(m_chat, id, QDateTime::currentDateTime(), m_content, m_subject, list,
                                 m_attachmentsText);
}

void RecvBulkMessDialog::OnBtnReSendPressed()
{
    // The button is shown only for the user's own messages, so this is the text with whole
    // departments in it and not the "id;name" form of a received one.
    m_chat->createBulk(m_receivers);
}

void RecvBulkMessDialog::OnBtnReplyPressed()
{
    // The answer goes to the sender alone, not to the other receivers.
    m_chat->setCurrentChat(BaseNode::Person, m_senderId);
}
