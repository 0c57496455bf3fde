// What the one-to-one and group pages share: the message view and input area
// in their splitter, the tool bar buttons, quick replies, the font bar,
// screenshots, emoticon insertion, sending files and history paging.
#include "basechatwidget.h"

#include "Chat/chatcomposer.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/chatviewservices.h"
#include "Chat/chattoolbutton.h"
#include "Chat/grabarrowmenu.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Data/rolerules.h"
#include "Text/inputtextbrowser.h"
#include "Text/styletextbrowser.h"
#include "Tool/Grab/snipmanager.h"
#include "Tool/audiorecordwidget.h"
#include "Tool/fontcolordialog.h"
#include "Tool/qbasemessagebox.h"
#include "Tool/basetoolbutton.h"
#include "Chat/Engine/chatpages.h"
#include "Chat/Engine/chatsession.h"
#include "Chat/Engine/pageservices.h"
#include "Network/loginvalues.h"
#include "Tool/sharedicon.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// Ends the pressed look of a button whose press opened something modal.
void releaseButton(QAbstractButton *button)
{
    // The point (0, 0) lies inside the button, so the release counts as a click, and a checkable
    // button changes its state here.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

} // namespace

BaseToolButton *BaseChatWidget::makeToolButton(QWidget *parent, const QString &tip, const QString &image, bool toggle)
{
    // Without a name the caller sets images named otherwise.
    return chatToolButton(parent, tip, image, toggle);
}

QToolButton *BaseChatWidget::makeHeaderButton(QWidget *parent, const QString &tip, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setIcon(SharedIcon::of(icon));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(22, 22);
    return button;
}

QToolButton *BaseChatWidget::makeSendFileButton(QWidget *parent)
{
    // The button has no action of its own: InstantPopup opens the menu on the press, and the
    // menu's two actions do the work.
    QToolButton *sendFile = makeHeaderButton(parent, tr("Send file"), QStringLiteral(":/images/Chat/upload.svg"));
    auto *menu = new QMenu(sendFile);
    QAction *file = menu->addAction(tr("Send file"));
    // onSendFile() tells the two actions apart by this number: 0 picks a file, 1 a folder.
    file->setData(0);
    QAction *folder = menu->addAction(tr("Send folder"));
    folder->setData(1);
    connect(file, &QAction::triggered, this, qOverload<>(&BaseChatWidget::onSendFile));
    connect(folder, &QAction::triggered, this, qOverload<>(&BaseChatWidget::onSendFile));
    sendFile->setMenu(menu);
    sendFile->setPopupMode(QToolButton::InstantPopup);
    sendFile->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:None;}"));
    return sendFile;
}

BaseToolButton *BaseChatWidget::makeGrabArrow(QWidget *parent)
{
    auto *arrow = new BaseToolButton(parent);
    arrow->setIcon(SharedIcon::of(QStringLiteral(":/images/Tool/scrollbar_down_normal.svg"),
                                  QStringLiteral(":/images/Tool/scrollbar_down_hover.svg"),
                                  QStringLiteral(":/images/Tool/scrollbar_down_pressed.svg")));
    arrow->setIconSize(QSize(10, 10));
    arrow->setFixedSize(10, 10);
    arrow->setToolTip(tr("Screenshot options"));
    // The signal comes from a QAction, which is how onGrabScreenPressed() knows that a menu has to
    // close first.
    connect(setGrabArrowMenu(arrow, settings(), tr("Grab screen"), tr("Hide current window when grab screen")),
            &QAction::triggered, this, &BaseChatWidget::onGrabScreenPressed);
    return arrow;
}

// Creates the view, the input area, the composer and the send button but lays out none of them.
// finishInputArea() and finishSplitter() do that once the page has built its tool bar and message
// area, so this has to run before both.
void BaseChatWidget::createChatArea(bool group)
{
    // Style sheets cascade to child widgets, so tool buttons added to the page later take this
    // look too.
    setStyleSheet(QStringLiteral("QToolButton{border:none;background: transparent;}"
                                 "QToolButton:hover{background: #dbdbdb;}"));
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setStyleSheet(
        QStringLiteral("QSplitter::handle{background-color:#e6e6e6;}QSplitter{background:#FFFFFF}"));
    m_view = new StyleTextBrowser(directory().pictures(), m_splitter, group, ChatViewServices::of(*m_engine).context());
    m_view->setChatActions(true);
    m_view->setReadOnly(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view->setMinimumHeight(120);
    m_view->installEventFilter(this);
    // Wheel events of a scroll area arrive at its viewport, which is the object pageOnWheel()
    // compares with; a filter on the view alone would not see them there.
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &StyleTextBrowser::sgnAddFaceFile, this, &BaseChatWidget::addFaceFile);
    connect(m_view, &StyleTextBrowser::sgnWithdraw, this, &BaseChatWidget::onWithdraw);
    connect(m_view, &StyleTextBrowser::sgnFileUploaded, this, &BaseChatWidget::onFileUploaded);
    connect(m_view, &StyleTextBrowser::sgnClearChat, this, &BaseChatWidget::onClearChat);
    // The user's picture may come after the bubbles were drawn (taken on
    // another device): they show it when it does.
    if (PersonData *own = directory().findPersonData(ownUserId())) {
        // The viewport is the context object, so the connection ends with it and the captured
        // pointer can't outlive it. Changes that don't name the decoration role cause no repaint.
        connect(own, &PersonData::dataChanged, m_view->viewport(), [viewport = m_view->viewport()](QVector<int> roles) {
            if (roles.contains(Qt::DecorationRole))
                viewport->update();
        });
    }
    connect(m_view, &StyleTextBrowser::sgnForward, m_engine, &ChatManager::onForward);
    // Each page registers for finished grabs, so onQuickGrab() itself checks whether its chat is
    // the current one.
    if (PageServices *host = m_engine->pageServices())
        host->onGrabFinished(this, [this] { onQuickGrab(); });

    m_inputArea = new QFrame(m_splitter);
    m_inputArea->setMinimumHeight(150);
    m_composer = new ChatComposer(settings(), &m_engine->emoticons(), directory().pictures(), m_inputArea);
    InPutTextBrowser *input = m_composer->input();
    input->setContext(ChatViewServices::of(*m_engine).context());
    input->setReadOnly(false);
    input->setFrameShape(QFrame::NoFrame);
    input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    input->installEventFilter(this);
    // Enter in the input and the send button below share one slot, so both ways of sending behave
    // alike.
    connect(input, &InPutTextBrowser::onKeyEnterClicked, this, &BaseChatWidget::onSendMessageButtonClicked);
    connect(input, &InPutTextBrowser::onSendFile, this, qOverload<const QString &>(&BaseChatWidget::onSendFile));
    connect(m_composer->recordBar(), &AudioRecordWidget::closed, this, &BaseChatWidget::onRecordWidgetClose);
    connect(m_composer->recordBar(), &AudioRecordWidget::noInput, this, &BaseChatWidget::warnNoMicrophone);

    m_sendButton = new QPushButton(tr("Send"), m_inputArea);
    m_sendButton->setStyleSheet(QStringLiteral(
        "QPushButton{background:#FFFFFF;border:1px solid #e8e8e8;width:72px;height:28px;border-radius:0px;"
        "padding:0px;}QPushButton:hover{background:#07abf8}QPushButton:pressed{background:#009fe9}"));
    connect(m_sendButton, &QPushButton::released, this, &BaseChatWidget::onSendMessageButtonClicked);
}

void BaseChatWidget::finishInputArea(QWidget *toolbar)
{
    auto *sendRow = new QHBoxLayout;
    sendRow->addStretch();
    sendRow->addWidget(m_sendButton);
    sendRow->addSpacing(10);
    auto *inputLayout = new QVBoxLayout(m_inputArea);
    inputLayout->setContentsMargins(0, 0, 0, 4);
    inputLayout->setSpacing(0);
    // The font and recorder bars open above the tool bar, not between it and
    // what is typed.
    const QList<QWidget *> bars{m_composer->fontBar(), m_composer->recordBar()};
    // The composer made these bars in its own layout. Adding them to inputLayout reparents them to
    // the input area, while fontBar() and recordBar() still hand them out.
    for (QWidget *bar : bars) {
        m_composer->layout()->removeWidget(bar);
        inputLayout->addWidget(bar);
    }
    inputLayout->addWidget(toolbar);
    inputLayout->addWidget(m_composer);
    inputLayout->addLayout(sendRow);
}

void BaseChatWidget::finishSplitter(QWidget *messageArea, int headerHeight)
{
    // The input area is already a child of the splitter; adding it again moves it behind the
    // message area. This order puts the messages on top, and setSizes() below relies on it.
    m_splitter->addWidget(messageArea);
    m_splitter->addWidget(m_inputArea);
    // Without this a drag could fold a part away entirely, in spite of the minimum heights.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setOpaqueResize(true);
    m_splitter->setHandleWidth(1);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // The splitter shares out its real height in proportion to these numbers. With a title bar of
    // 30 and a header of 40 they are 320 and 160, so the messages get two thirds.
    m_splitter->setSizes({390 - titleBar - headerHeight, 160});
}

// Empty here. pageOnWheel() compares the scroll range right after the call, so a page's own
// version has to have its older rows in the view before it returns.
void BaseChatWidget::loadMore()
{
}

void BaseChatWidget::onSendMessageButtonClicked()
{
}

void BaseChatWidget::warn(const QString &text)
{
    QBaseMessageBox::tell(this, text, QBaseMessageBox::warn);
}

bool BaseChatWidget::isInSight() const
{
    // Another window in front of an active one takes the activation; a
    // toast the panel shows over itself does not hide it.
    const QWidget *panel = window();
    // A minimized window still counts as visible to Qt, hence the separate test.
    if (!isVisible() || panel->isMinimized())
        return false;
    if (panel->isActiveWindow())
        return true;
    // activeWindow() is null while another application is in front. A tool window passes only if
    // its parent belongs to this panel; an ordinary dialog over the panel leaves the page out of
    // sight.
    const QWidget *active = QApplication::activeWindow();
    return active && active->windowType() == Qt::Tool && active->parentWidget()
        && active->parentWidget()->window() == panel;
}

bool BaseChatWidget::isOffline() const
{
    // Having no session counts as being offline, so sending is refused then as well.
    ChatSession *session = m_engine->hostSession();
    return !session || session->isOffline();
}

void BaseChatWidget::focusInput()
{
    window()->activateWindow();
    // The focus is set from the event loop, after the activation has been requested. The input is
    // the timer's context, so nothing runs if it is gone by then.
    QTimer::singleShot(0, m_composer->input(), [input = m_composer->input()] { input->setFocus(); });
}

void BaseChatWidget::pageOnWheel(QObject *watched, QEvent *event)
{
    if (!m_view || watched != m_view->viewport() || event->type() != QEvent::Wheel)
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    // Older rows are fetched only on an upward turn within 30 of the top, while history is left
    // and the scroll range has not passed 999999.
    if (static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 && m_moreHistory && bar->value() <= 30
        && bar->maximum() <= 999999) {
        const int maximum = bar->maximum();
        const int value = bar->value();
        loadMore();
        // Rows added on top push the text down by the growth of the range, so the bar moves by the
        // same amount. From value 20, a maximum growing from 1000 to 1600 gives 620, and the
        // reader keeps the same lines. If nothing was added, the value stays.
        bar->setValue(value + bar->maximum() - maximum);
    }
}

void BaseChatWidget::onQuickReplyBtnPressed()
{
    // The menu lives on the stack: exec() below blocks until it closes, and the chosen action's
    // slot runs before the actions are destroyed.
    QMenu menu;
    for (const QString &phrase : qAsConst(settings().quickReplies())) {
        if (phrase.isEmpty())
            continue;
        QAction *action = menu.addAction(phrase);
        // The phrase is stored beside the label because a menu draws an ampersand in the label as
        // a shortcut mark; onQuickReply() inserts the stored one.
        action->setData(phrase);
        connect(action, &QAction::triggered, this, &BaseChatWidget::onQuickReply);
    }
    menu.addSeparator();
    connect(menu.addAction(tr("Add reply phrase")), &QAction::triggered, this, &BaseChatWidget::onAddQuickReply);
    // The group page opens it below the button, the one-to-one page over it.
    const int below = m_chatType == Group ? m_quickReplyButton->height() : 0;
    menu.exec(m_quickReplyButton->mapToGlobal(QPoint(0, below)));
    // The open menu took the real mouse release, so the button gets one here.
    releaseButton(m_quickReplyButton);
}

void BaseChatWidget::onQuickReply()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // The phrase goes in at the caret, replacing a selection, and joins what is already typed; the
    // whole input is then sent.
    m_composer->input()->textCursor().insertText(action->data().toString());
    onSendMessageButtonClicked();
}

void BaseChatWidget::onFontPressed()
{
    FontColorDialog *bar = m_composer->fontBar();
    const QList<int> sizes = m_splitter->sizes();
    const int height = bar->sizeHint().height();
    // The click is completed only by releaseButton() at the end, so this is still the state before
    // the press: checked means the bar is open and has to close.
    if (m_fontButton->isChecked()) {
        m_composer->showFontBar(false);
        // The bar's height passes between the two parts and their sum stays the same. With 290 and
        // 190 and a bar of 30, closing gives 320 and 160; opening does the reverse.
        m_splitter->setSizes({sizes.at(0) + height, sizes.at(1) - height});
    } else {
        m_composer->showFontBar(true);
        m_splitter->setSizes({sizes.at(0) - height, sizes.at(1) + height});
        QScrollBar *scroll = m_view->verticalScrollBar();
        // The view has just lost height at its bottom, so it scrolls on by about as much to keep
        // its last lines showing. The bar clamps the value at its maximum.
        scroll->setValue(scroll->value() + bar->height());
    }
    releaseButton(m_fontButton);
}

void BaseChatWidget::fontColorDialogOperated()
{
    FontColorDialog *bar = m_composer->fontBar();
    settings().setTextInfo(bar->fontFamily(), bar->pointSize());
}

void BaseChatWidget::onSendFile()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path;
    // An unset QVariant also converts to 0, so isValid() keeps an action without data from passing
    // for the file one.
    if (action->data().toInt() == 0 && action->data().isValid()) {
        path = QFileDialog::getOpenFileName(this, tr("Select file"), start);
    } else if (action->data().toInt() == 1) {
        path = QFileDialog::getExistingDirectory(this, tr("Select folder"), start, QFileDialog::ShowDirsOnly);
        // A cancelled dialog returns an empty path. Adding the slash to that would turn it into
        // the root folder and send it.
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
    }
    if (!path.isEmpty())
        onSendFile(path);
}

void BaseChatWidget::onSendFile(const QString &path)
{
    // The limit is a number of mebibytes held as text, with -1 for none. A limit of 20 allows
    // 20971520 bytes, and a file of exactly that size still passes. Text that isn't a number
    // converts to 0, which refuses everything but empty files.
    const QString limit = m_engine->directory().roleRules().attachSizeLimit;
    if (limit != QLatin1String("-1")) {
        // A folder goes out as the zip of its contents, so its contents count;
        // the bytes of a large limit do not fit in 32 bits.
        const QFileInfo info(path);
        const qint64 size = info.isDir() ? InPutTextBrowser::dirFileSize(path) : info.size();
        if (size > limit.toLongLong() * qint64(1048576)) {
            warn(tr("File can not send becauseof size!"));
            return;
        }
    }
    if (isOffline()) {
        warn(tr("You are offline, can not send messages."));
        return;
    }
    // The upload starts as an entry at the end of the view, under a new id. createChatArea()
    // connected the view's sgnFileUploaded to onFileUploaded(), where the page hears of it again.
    m_view->addBeginUpload(m_view->endCursor(), m_view->lastTime(), ChatManager::newId(),
                           m_engine->ownUserId(), path, QDateTime::currentDateTime());
    m_view->scrollToBottom();
}

void BaseChatWidget::onGrabScreenPressed()
{
    // A menu must have closed, and a hidden panel gone from the screen,
    // before the capture starts.
    const bool fromMenu = qobject_cast<QAction *>(sender()) != nullptr;
    const bool hideWindow = settings().grabWithoutWindow();
    // The capture ends much later than this call, and the window may be gone by then; the guarded
    // pointer turns null in that case.
    QPointer<QWidget> panel = window();
    // Read before hiding, so the panel can be put back at the same place and size.
    const QRect geometry = panel->geometry();
    if (hideWindow)
        panel->hide();
    // A menu needs the longest wait, and its 150 ms also cover a hidden panel. Without a menu,
    // hiding takes 10 ms, and otherwise the capture starts on the next turn of the event loop.
    const int delay = fromMenu ? 150 : (hideWindow ? 10 : 0);
    QTimer::singleShot(delay, this, [this, panel, geometry, hideWindow] {
        SnipManager::capture(this, [this, panel, geometry, hideWindow](const QImage &picture) {
            // The panel comes back before the picture is looked at, so a null picture restores it
            // too, and focusInput() then has a shown window to activate.
            if (hideWindow && panel) {
                panel->show();
                panel->setGeometry(geometry);
            }
            insertPicture(picture);
        });
    });
}

void BaseChatWidget::insertPicture(const QImage &image)
{
    // A null picture leaves the clipboard and the input as they were.
    if (image.isNull())
        return;
    // The full picture also goes to the clipboard, so it can be pasted elsewhere; the input shows
    // it within 100 by 84.
    QApplication::clipboard()->setImage(image);
    InPutTextBrowser *input = m_composer->input();
    QTextCursor cursor = input->textCursor();
    input->insertScaledImage(cursor, image, 100, 84, QString());
    focusInput();
}

void BaseChatWidget::onQuickGrab()
{
    ChatPages *pages = m_engine->chatPages();
    // m_composer is null until createChatArea() has made it.
    if (!pages || !pages->hasConversationsTab() || !m_composer)
        return;
    const QString kind = m_chatType == Group ? QStringLiteral("Group") : QStringLiteral("Person");
    // The current chat is named by its kind and id joined with an at sign: "Group@123" splits into
    // "Group" and "123". The kind is compared too, because a group and a person could have the
    // same id.
    const QStringList current = pages->currentChat().split(QLatin1Char('@'));
    if (current.size() < 2 || current.at(0) != kind || current.at(1) != m_chatId)
        return;
    // As the user's own paste: pasted bytes are decoded on the worker.
    m_composer->input()->paste();
    focusInput();
}

void BaseChatWidget::onExpressionSelected(QString code, QString imagePath)
{
    m_composer->input()->insertGif(code, imagePath);
    focusInput();
}

void BaseChatWidget::oncustomExpressionSelected(QString path)
{
    // Only these two spellings count; a name ending in ".Gif" is inserted as a still picture.
    const bool gif = path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".GIF"));
    InPutTextBrowser *input = m_composer->input();
    QTextCursor cursor = input->textCursor();
    // Read on the worker, a spinner in its place meanwhile. A still face is
    // sent as this copy: decoded within the size a message shows it.
    const QPointer<InPutTextBrowser> box(input);
    input->insertWhenRead(cursor, path,
                          GIFTextBrowser::decodeBounds(GIFTextBrowser::ViewPictureWidth,
                                                       GIFTextBrowser::ViewPictureHeight),
                          [box, path, gif](QTextCursor &place, bool playable, const QImage &face) {
                              // The read may finish after the page has closed, and then the input
                              // is gone.
                              if (!box)
                                  return;
                              // The name alone doesn't decide: a .gif that can't be played goes in
                              // as a still picture. For a playable one the path serves as both
                              // code and image path.
                              if (gif && playable)
                                  box->insertGif(place, path, path);
                              else
                                  box->insertScaledImage(place, face, GIFTextBrowser::PastePictureWidth,
                                                         GIFTextBrowser::PastePictureHeight, QString());
                          });
    // textCursor() returned a copy, so the caret in the box follows it only when it is set back.
    input->setTextCursor(cursor);
    focusInput();
}
