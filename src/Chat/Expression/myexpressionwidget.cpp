/*
 * Joins the built-in and the custom faces in one tool window, with a tab list at the bottom that
 * switches the page stack. A picked file is shown in the custom grid at once under a new id, while
 * a CustomFaceAdder copies and uploads it; onFaceAdded then keeps, renames or removes that face.
 * Manage mode rewires clicks on custom faces: normally they are passed on as a choice, while
 * managing they only enable the Delete button. The window asks to be hidden by sgnHide when
 * another window becomes active, except while its own file dialog is open.
 */
#include "myexpressionwidget.h"

#include "Chat/Expression/customexpressiontablewidget.h"
#include "Chat/Expression/customexpressionwidget.h"
#include "Chat/Expression/customfaceadder.h"
#include "Chat/Expression/expressionwidget.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Chat/Engine/chatmanager.h"
#include "Network/loginvalues.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

std::function<QString(QWidget *)> &fileChooser()
{
    // One chooser shared by all instances of the popup; it starts empty.
    static std::function<QString(QWidget *)> chooser;
    return chooser;
}

QString buttonStyle(int minWidth)
{
    return QStringLiteral("QPushButton{background:#e6e6e6;border:none;border-radius:5px;min-width:%1px;"
                          "min-height:18px;padding:3 3px}\n"
                          "QPushButton:hover{background:#b0b0b0}\n"
                          "QPushButton:pressed{background:#838383}")
        .arg(minWidth);
}

QPushButton *barButton(QWidget *parent, const QString &name, const QString &text, int minWidth)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Only 60 gives the wide 66 pixel minimum; any other width gets 46, so a new width needs its
    // own case here.
    button->setMinimumSize(minWidth == 60 ? 66 : 46, 24);
    button->setMaximumHeight(24);
    button->setStyleSheet(buttonStyle(minWidth));
    return button;
}

} // namespace

MyExpressionWidget::MyExpressionWidget(ChatManager &engine, QWidget *parent)
    : QWidget(parent)
    , m_engine(&engine)
{
    // Creates the widgets that every line below connects or hides, so it has to come first.
    buildForm();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);

    connect(m_page, &ExpressionWidget::expressionSelected, this, &MyExpressionWidget::expressionSelected);
    connect(m_page2, &CustomExpressionWidget::customItemClicked, this, &MyExpressionWidget::customExpressionSelected);
    // The tab's row is used directly as the page index, so the tabs and pages must be added in the
    // same order.
    connect(m_listWidget, &QListWidget::currentRowChanged, m_stackedWidget, &QStackedWidget::setCurrentIndex);

    m_label->show();
    m_btnSelectAll->hide();
    m_btnQuit->hide();
    m_btnDel->hide();
    // The first tab is selected in buildForm() before its slot is connected, so the gear has to be
    // hidden by hand here.
    m_btnSet->hide();
    m_listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
}

MyExpressionWidget::~MyExpressionWidget() = default;

void MyExpressionWidget::buildForm()
{
    setObjectName(QStringLiteral("MyExpressionWidget"));
    resize(311, 248);
    setMinimumSize(311, 242);
    setMaximumSize(311, 275);
    setStyleSheet(QStringLiteral("background-color: rgb(230, 230, 230);"));
    setWindowTitle(tr("Dialog"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(3);
    horizontalLayout->setContentsMargins(6, 3, 6, 3);
    m_label = new QLabel(tr("My expression"), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setFixedHeight(26);
    m_btnSelectAll = barButton(this, QStringLiteral("btn_SelectAll"), tr("Select all"), 60);
    m_btnDel = barButton(this, QStringLiteral("btn_del"), tr("Delete"), 40);
    m_btnQuit = barButton(this, QStringLiteral("btn_quit"), tr("Quit"), 40);
    horizontalLayout->addWidget(m_label);
    horizontalLayout->addWidget(m_btnSelectAll);
    horizontalLayout->addWidget(m_btnDel);
    horizontalLayout->addStretch();
    horizontalLayout->addWidget(m_btnQuit);
    verticalLayout->addLayout(horizontalLayout);

    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_stackedWidget->setMinimumSize(311, 190);
    m_stackedWidget->setMaximumSize(311, 200);
    m_stackedWidget->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    // Given a pointer to the engine's emoticon map; the panel reads it while being built.
    m_page = new ExpressionWidget(m_stackedWidget, &m_engine->emoticons());
    m_page->setObjectName(QStringLiteral("page"));
    // A page of the popup, not a popup window of its own.
    m_page->setWindowFlags(Qt::Widget);
    m_page2 = new CustomExpressionWidget(m_engine->faces(), m_engine->directory().pictures(), m_stackedWidget);
    m_page2->setObjectName(QStringLiteral("page_2"));
    // Page 0 is the built-in panel and page 1 the custom grid. The tab entries below follow this
    // order, and the checks for row 1 elsewhere rely on it.
    m_stackedWidget->addWidget(m_page);
    m_stackedWidget->addWidget(m_page2);
    verticalLayout->addWidget(m_stackedWidget);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFixedHeight(30);
    m_frame->setMaximumWidth(311);
    m_frame->setFrameShape(QFrame::NoFrame);
    auto *horizontalLayout2 = new QHBoxLayout(m_frame);
    horizontalLayout2->setSpacing(0);
    horizontalLayout2->setContentsMargins(0, 1, 0, 2);
    m_listWidget = new QListWidget(m_frame);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    for (const QString &text : {tr("System expression"), tr("Custom")}) {
        auto *entry = new QListWidgetItem(text, m_listWidget);
        entry->setTextAlignment(Qt::AlignCenter);
    }
    m_listWidget->setFixedHeight(30);
    m_listWidget->setFlow(QListView::LeftToRight);
    m_listWidget->setFrameShape(QFrame::NoFrame);
    m_listWidget->setLineWidth(0);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setSortingEnabled(false);
    m_listWidget->setStyleSheet(QStringLiteral("QListView{color:#000000;background-color: #e6e6e6;}\n"
                                               "QListView::item:hover {background-color: #f0f0f0;}\n"
                                               "QListView::item:selected{background-color:#ffffff;color:#000000}"));
    m_btnSet = new QToolButton(m_frame);
    m_btnSet->setObjectName(QStringLiteral("btn_set"));
    m_btnSet->setFixedSize(29, 29);
    m_btnSet->setIconSize(QSize(29, 29));
    m_btnSet->setAutoRaise(true);
    QIcon gear;
    const QString normal = QStringLiteral(":/images/Chat/set_hower.svg");
    const QString pressed = QStringLiteral(":/images/Chat/set_press.svg");
    // The resting and disabled button use the first picture; the second appears when the button is
    // active, as under the pointer.
    gear.addFile(normal, QSize(), QIcon::Normal);
    gear.addFile(normal, QSize(), QIcon::Disabled);
    gear.addFile(pressed, QSize(), QIcon::Active);
    gear.addFile(pressed, QSize(), QIcon::Selected);
    m_btnSet->setIcon(gear);
    horizontalLayout2->addWidget(m_listWidget);
    horizontalLayout2->addStretch();
    horizontalLayout2->addWidget(m_btnSet);
    verticalLayout->addWidget(m_frame);

    m_stackedWidget->setCurrentIndex(0);
    m_listWidget->setCurrentRow(0);

    connect(m_btnSet, &QToolButton::released, this, &MyExpressionWidget::on_btn_set_released);
    connect(m_btnSelectAll, &QPushButton::released, this, &MyExpressionWidget::on_btn_SelectAll_released);
    connect(m_btnDel, &QPushButton::pressed, this, &MyExpressionWidget::on_btn_del_pressed);
    connect(m_btnQuit, &QPushButton::released, this, &MyExpressionWidget::on_btn_quit_released);
    connect(m_listWidget, &QListWidget::currentItemChanged, this,
            &MyExpressionWidget::on_listWidget_currentItemChanged);
}

void MyExpressionWidget::setFileChooser(std::function<QString(QWidget *)> chooser)
{
    // Replaces the file dialog for every popup from now on; an empty function brings the dialog
    // back.
    fileChooser() = std::move(chooser);
}

void MyExpressionWidget::showManageBtn(bool on)
{
    // The title and the manage buttons share the top row, so one side is hidden whenever the other
    // shows.
    m_label->setVisible(!on);
    m_btnSelectAll->setVisible(on);
    m_btnQuit->setVisible(on);
    m_btnDel->setVisible(on);
}

void MyExpressionWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing starts on the built-in faces. Moving the tab back from the custom page also
    // hides the gear, through the list's change signal.
    m_stackedWidget->setCurrentIndex(0);
    m_listWidget->setCurrentRow(0);
}

bool MyExpressionWidget::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The file dialog takes the activation away from this window too; m_dialogOpen keeps that from
    // hiding the popup under its own dialog.
    if (event->type() == QEvent::WindowDeactivate && QApplication::activeWindow() != this && !m_dialogOpen)
        emit sgnHide();
    return handled;
}

// The gear serves only the custom tab, row 1. With no current entry it is hidden as well.
void MyExpressionWidget::on_listWidget_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    Q_UNUSED(previous)
    m_btnSet->setVisible(current && m_listWidget->row(current) == 1);
}

void MyExpressionWidget::on_btn_set_released()
{
    if (m_listWidget->currentRow() != 1)
        return;
    QMenu menu(this);
    QAction *add = menu.addAction(tr("Add expression"));
    QAction *manage = menu.addAction(tr("Manage expression"));
    const QPoint corner = m_btnSet->mapToGlobal(QPoint(0, 0));
    const QSize hint = menu.sizeHint();
    // Opens above the gear and to its left. With the gear at (400,600) and a menu of 120 by 50, it
    // opens at (320,545), so its lower edge ends 5 pixels above the button. A dismissed menu
    // returns null, which matches neither action.
    QAction *chosen = menu.exec(QPoint(corner.x() - hint.width() / 2 - 20, corner.y() - (hint.height() + 5)));
    if (chosen == add)
        onAddExpressionSlot();
    else if (chosen == manage)
        onManageExpressionSlot();
}

void MyExpressionWidget::onAddExpressionSlot()
{
    // Must be set before the dialog opens and cleared after it returns, because event() runs
    // during that wait.
    m_dialogOpen = true;
    QString path;
    if (fileChooser()) {
        path = fileChooser()(this);
    } else {
        path = QFileDialog::getOpenFileName(this, tr("open"),
                                            QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                            tr("Image Files(*.png *.bmp *.gif *.jpg)"));
    }
    m_dialogOpen = false;
    // An empty path means the choice was cancelled.
    if (!path.isEmpty())
        addExpressionFile(path);
}

void MyExpressionWidget::addExpressionFile(const QString &path)
{
    // Checked before anything is shown, so a duplicate changes neither the grid nor the face
    // folder.
    if (CustomFaceAdder::isFaceAlreadyEsixt(m_engine->faces(), path)) {
        emit sgnfaceExist();
        return;
    }
    const QString faceGuid = ChatManager::newId();
    // The face appears from the picked file itself, without waiting for the upload. The id given
    // here is what onFaceAdded later finds it by.
    m_page2->addExpression(path, faceGuid, QString());

    CustomFaceAdder::FileServer server;
    QString folder;
    CommonSocket *socket = nullptr;
    if (const LoginValues *login = m_engine->loginValues()) {
        server.host = login->fileServerHost;
        server.port = login->fileServerPort;
        server.siteId = login->siteId;
    }
    socket = m_engine->socket();
    folder = m_engine->settings().expressionPath();
    // The page outlives the popup, which may close before the upload ends.
    auto *adder = new CustomFaceAdder(socket, server, folder, m_engine->faces(),
                                      parentWidget() ? parentWidget() : this);
    // Connected before start(), as is anyone who hooks in on sgnfaceAdding. If this popup is
    // destroyed first, the connection goes with it, while an adder owned by the parent carries on.
    connect(adder, &CustomFaceAdder::finished, this, &MyExpressionWidget::onFaceAdded);
    emit sgnfaceAdding(adder);
    adder->start(path, faceGuid);
}

void MyExpressionWidget::onFaceAdded(bool ok, const QString &shownGuid, const QString &faceGuid)
{
    // A face whose picture failed to decode may have left the grid already; both calls then find
    // no such id and do nothing. On success the face takes the server's id if that differs from
    // the shown one.
    if (!ok)
        m_page2->removeFace(shownGuid);
    else if (faceGuid != shownGuid)
        m_page2->renameFace(shownGuid, faceGuid);
}

void MyExpressionWidget::onManageExpressionSlot()
{
    showManageBtn(true);
    // Nothing is selected yet on entering; a click on a face or Select all enables it.
    m_btnDel->setEnabled(false);
    m_page2->setTableManageState(true);
    // While managing, a click must pick a face for deletion and not send it, so the normal target
    // is taken off. The unique connection keeps a second entry from connecting the slot twice.
    disconnect(m_page2, &CustomExpressionWidget::customItemClicked, this,
               &MyExpressionWidget::customExpressionSelected);
    connect(m_page2, &CustomExpressionWidget::customItemClicked, this, &MyExpressionWidget::onCustomItemClicked,
            Qt::UniqueConnection);
}

void MyExpressionWidget::onCustomItemClicked()
{
    m_btnDel->setEnabled(true);
}

void MyExpressionWidget::on_btn_SelectAll_released()
{
    m_page2->selectAll();
    m_btnDel->setEnabled(true);
}

void MyExpressionWidget::on_btn_del_pressed()
{
    CustomExpressionTableWidget *table = m_page2->table();
    // The ids are reported while the items are still in the grid. The loop walks the table's own
    // list by reference, so a deleteFace handler must not change the selection.
    for (QTableWidgetItem *face : table->selection())
        emit deleteFace(QString(), face->data(CustomExpressionTableWidget::FaceGuidRole).toString());
    // Comes last because it removes the faces; the custom page then moves its free cell when the
    // table reports deleteFinished.
    table->deleteSelectedItems();
}

void MyExpressionWidget::on_btn_quit_released()
{
    showManageBtn(false);
    // Undoes the swap made on entering manage mode. The unique connection means that a click is
    // still passed on only once if the normal target is already connected.
    connect(m_page2, &CustomExpressionWidget::customItemClicked, this,
            &MyExpressionWidget::customExpressionSelected, Qt::UniqueConnection);
    disconnect(m_page2, &CustomExpressionWidget::customItemClicked, this, &MyExpressionWidget::onCustomItemClicked);
    m_page2->setTableManageState(false);
}
