// The main panel's search box and its result list.
#include "maindialog.h"

#include "Chat/Engine/chatmanager.h"
#include "Data/datamanager.h"
#include "Data/organizationmanager.h"
#include "Data/personnode.h"
#include "Data/recentmanager.h"
#include "Data/searchdepnode.h"
#include "Data/searchmodel.h"
#include "Data/Store/recentstore.h"
#include "Group/Engine/groupmanager.h"
#include "Network/commonsocket.h"
#include "Tool/lazyiconengine.h"
#include "Tool/PersonInfoWidget/personalinfowidget.h"
#include "Tool/searchlineedit.h"
#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/userpixmapbutton.h"
#include "View/itemdelegateforsearchmodel.h"
#include "View/orgtreeview.h"
#include "Workstation/panelhost.h"
#include "Workstation/searchmanager.h"
#include "Workstation/shownewmessagetipwidget.h"
#include "Workstation/tabwidget_app_popup.h"
#include "Workstation/tabwidget_contact.h"
#include "Workstation/tabwidget_group.h"
#include "Workstation/tabwidget_org.h"
#include "Workstation/tabwidget_recent.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QHeaderView>
#include <QToolButton>

#include <memory>

// Builds the search box with its result list and turns typing, keys and mouse moves into choices
// of a hit. Each text change runs search() and rebuild(), which refill m_searchModel. The list's
// current row is the state the rest shares: arrows and pointer set it, onCurrentChange() places
// the hover buttons on it, and Return and those buttons act on it. Focus entering the box brings
// the results forward, and focus leaving it returns to the tab whose button is checked. m_splitter
// and m_searchModel must exist before buildSearchPane() runs.
QWidget *MainDialog::buildSearchPane()
{
    auto *left = new QFrame(m_splitter);
    left->setObjectName(QStringLiteral("Work_Left"));
    left->setStyleSheet(QStringLiteral("QFrame#Work_Left{background:#f5f5f5}"));

    m_searchEdit = new SearchLineEdit(left);
    m_searchEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_searchEdit->setObjectName(QStringLiteral("Work_Search"));
    m_searchEdit->setTextOffset(8);
    m_searchEdit->setStyleSheet(
        QStringLiteral("QLineEdit{margin:9px 8px 9px 8px;min-height:26px;border:none;border-radius:1px}"));
    // eventFilter() sees the box's events before the box does, which lets it take over Escape and
    // Tab and follow the focus.
    m_searchEdit->installEventFilter(this);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &MainDialog::onSearchReturn);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &MainDialog::search);
    // Only in the search box: elsewhere the arrows belong to the lists.
    auto *up = new QAction(m_searchEdit);
    up->setShortcut(Qt::Key_Up);
    up->setShortcutContext(Qt::WidgetShortcut);
    auto *down = new QAction(m_searchEdit);
    down->setShortcut(Qt::Key_Down);
    down->setShortcutContext(Qt::WidgetShortcut);
    m_searchEdit->addAction(up);
    m_searchEdit->addAction(down);
    connect(up, &QAction::triggered, this, &MainDialog::onKeyUp);
    connect(down, &QAction::triggered, this, &MainDialog::onKeyDown);
    m_searchEdit->setMaxLength(20);
    m_searchEdit->setPromptText(tr("Search contacts"));

    m_leftStack = new QStackedWidget(left);
    m_leftStack->setMinimumWidth(150);
    m_leftStack->setMaximumWidth(350);
    buildSearchResults();

    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(m_searchEdit);
    leftLayout->addWidget(m_leftStack);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    left->setMaximumWidth(300);
    return left;
}

// Needs m_leftStack, m_searchEdit and m_searchModel in place, as the view is built on all three.
void MainDialog::buildSearchResults()
{
    m_searchView = new OrgTreeView(m_leftStack);
    m_searchView->setFrameShape(QFrame::NoFrame);
    m_searchView->setIndentation(0);
    // A click in the list leaves the focus in the box. Were the list to take it, the box's
    // FocusOut would switch back to the tab and hide the results under the pointer.
    m_searchView->setFocusProxy(m_searchEdit);
    m_searchView->setAccessibleName(tr("Search results"));
    m_searchView->setIconSize(QSize(30, 30));
    m_searchView->setRootIsDecorated(false);
    m_searchView->setExpandsOnDoubleClick(false);
    m_searchView->setHeaderHidden(true);
    // One column as wide as the list: long entries are cut with "…", not
    // widened past the scroll bar.
    m_searchView->header()->setStretchLastSection(true);
    m_searchView->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_searchView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The model goes in before the connection to selectionModel() below: setModel() gives the view
    // a new selection model, and a connection to the earlier one would hear nothing.
    m_searchView->setModel(m_searchModel);
    m_searchView->setItemDelegate(new ItemDelegateForSearchModel(*m_host.dataManager(), m_searchView));
    // Without tracking, move events come only while a button is held, and the row under the
    // pointer would not become current.
    m_searchView->viewport()->setMouseTracking(true);
    m_searchView->viewport()->installEventFilter(this);
    connect(m_searchView->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainDialog::onCurrentChange);
    connect(m_searchView, &QAbstractItemView::doubleClicked, this, &MainDialog::onSearchDoubleClicked);
    // The first page of the stack, so its index is 0. eventFilter() relies on that number to show
    // the results, and currentTab() finds no tab for it.
    m_leftStack->addWidget(m_searchView);

    // A child of the viewport, so it lies over the rows; onCurrentChange() moves it, as no layout
    // does.
    m_hoverFrame = new QFrame(m_searchView->viewport());
    m_hoverFrame->setStyleSheet(QStringLiteral(
        ".QFrame{border-radius:5px;background:#B1DCF2}QToolButton{background:none;border-radius:5px;border:none}"
        "QToolButton:hover{background-color:#53c1ff}"));
    m_hoverFrame->hide();
    auto *hover = new QHBoxLayout(m_hoverFrame);
    hover->setContentsMargins(0, 0, 0, 0);
    hover->setSpacing(0);
    m_viewInfoBtn = new QToolButton(m_hoverFrame);
    m_viewInOrgBtn = new QToolButton(m_hoverFrame);
    for (QToolButton *button : {m_viewInfoBtn, m_viewInOrgBtn}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setIconSize(QSize(24, 24));
        hover->addWidget(button);
    }
    m_viewInfoBtn->setIcon(LazyIconEngine::icon(QStringLiteral(":/images/Work/search_first_normal.png")));
    m_viewInfoBtn->setToolTip(tr("View Profile"));
    connect(m_viewInfoBtn, &QToolButton::pressed, this, &MainDialog::onSearchViewInfo);
    m_viewInOrgBtn->setIcon(LazyIconEngine::icon(QStringLiteral(":/images/Work/search_second_normal.png")));
    m_viewInOrgBtn->setToolTip(tr("View in the main panel"));
    connect(m_viewInOrgBtn, &QToolButton::pressed, this, &MainDialog::onSearchViewInOrg);
}

// Empties the results only. The text in the box stays, and nothing is searched again until it
// changes or rebuild() is called.
void MainDialog::clear()
{
    m_searchModel->velBeginResetModel();
    m_searchModel->root()->clear();
    m_searchModel->velEndResetModel();
}

// Runs on every change of the text, with no delay, so a search must be quick enough to keep up
// with typing.
void MainDialog::search(const QString &text)
{
    rebuild(text);
}

// With text, the top level holds up to three categories in a fixed order: departments, colleagues,
// groups. Hits among colleagues and groups alone give two rows, colleagues at 0 and groups at 1.
// With empty text, the people from the recent store stand at the top level without a category. The
// arrow key methods handle both shapes.
void MainDialog::rebuild(const QString &text)
{
    m_searchModel->velBeginResetModel();
    // The new rows are made before the old ones go, so the records of people
    // found again are kept instead of being dropped and made anew.
    QList<DepNode *> categories;
    QList<PersonNode *> people;
    if (!text.isEmpty()) {
        // A category without hits is dropped again.
        auto departments = std::make_unique<search_DepNode>(tr("DepartMent"), QString(), m_searchModel);
        SearchManager::searchDep(text, m_host.dataManager()->organizationManager()->root(), departments.get());
        // release() lets a category with hits live past this block; one without hits is deleted by
        // its unique_ptr. Group hits are counted below with personCount(), not departmentCount().
        if (departments->departmentCount() > 0)
            categories << departments.release();

        auto colleagues = std::make_unique<search_DepNode>(tr("Colleague"), QString(), m_searchModel);
        QStringList found;
        SearchManager::searchOrgPerson(text, colleagues.get(), found);
        if (!found.isEmpty())
            categories << colleagues.release();

        auto groups = std::make_unique<search_DepNode>(tr("Group"), QString(), m_searchModel);
        SearchManager::searchGroup(*m_host.dataManager()->groupManager(), text, groups.get());
        if (groups->personCount() > 0)
            categories << groups.release();
    } else {
        const QStringList ids = RecentStore(*m_host.dataManager()->userDatabase()).ids(BaseNode::Person);
        for (const QString &id : ids)
            people << new PersonNode(id, m_searchModel);
    }
    DepNode *root = m_searchModel->root();
    // Must come before the adding loops, or it would take the new rows away with the old. Only one
    // of the two lists has entries at a time.
    root->clear();
    for (DepNode *category : qAsConst(categories))
        root->addDepartment(category);
    for (PersonNode *person : qAsConst(people))
        root->addPerson(person);
    m_searchModel->velEndResetModel();
    // A reset makes the view forget which rows were open. The list shows no expand arrows and
    // ignores double clicks for expanding, so a closed category could not be opened with the
    // mouse.
    m_searchView->expandAll();
}

// True for a found department as well as for a category heading, since both are department nodes.
// The callers therefore ask only about top-level rows.
bool MainDialog::isCategory(const QModelIndex &index) const
{
    return index.data(NodeTypeRole).toInt() == BaseNode::Department;
}

// A top-level row, or its first or last child when it is a category.
QModelIndex MainDialog::firstChildOrSelf(const QModelIndex &topLevel, bool last) const
{
    if (!isCategory(topLevel))
        return topLevel;
    // With three children, the last is row 2 and the first row 0. A category without children
    // stands for itself, which avoids asking for row -1.
    const int children = m_searchModel->rowCount(topLevel);
    if (children == 0)
        return topLevel;
    return m_searchModel->index(last ? children - 1 : 0, 0, topLevel);
}

// An invalid index is ignored, so a move that leads nowhere keeps the present row. A valid one
// also moves the hover buttons, through currentChanged.
void MainDialog::setCurrentResult(const QModelIndex &index)
{
    if (index.isValid())
        m_searchView->setCurrentIndex(index);
}

// Walks the hits from top to bottom and passes over the headings. With category A holding A0 and
// A1, and B holding B0, repeated presses give A0, A1, B0 and then stay there; the walk does not
// wrap round.
void MainDialog::onKeyDown()
{
    const int n = m_searchModel->rowCount();
    if (n == 0)
        return;
    const QModelIndex current = m_searchView->currentIndex();
    if (!current.isValid()) {
        setCurrentResult(firstChildOrSelf(m_searchModel->index(0, 0), false));
        return;
    }
    const QModelIndex parent = current.parent();
    // The pointer can make a heading current, though the arrows pass over it. From there the step
    // goes into its first child; a plain top-level row goes on to the next one.
    if (!parent.isValid()) {
        if (isCategory(current) && m_searchModel->rowCount(current) > 0)
            setCurrentResult(m_searchModel->index(0, 0, current));
        else if (current.row() + 1 < n)
            setCurrentResult(m_searchModel->index(current.row() + 1, 0));
        return;
    }
    if (current.row() + 1 < m_searchModel->rowCount(parent)) {
        setCurrentResult(m_searchModel->index(current.row() + 1, 0, parent));
        return;
    }
    // After a category's last child comes the first child of the next category.
    if (parent.row() + 1 < n)
        setCurrentResult(firstChildOrSelf(m_searchModel->index(parent.row() + 1, 0), false));
}

// The mirror of onKeyDown(): with no current row it starts at the last child of the last category.
// In the same example, B0 leads to A1, and A0 stays where it is.
void MainDialog::onKeyUp()
{
    const int n = m_searchModel->rowCount();
    if (n == 0)
        return;
    const QModelIndex current = m_searchView->currentIndex();
    if (!current.isValid()) {
        setCurrentResult(firstChildOrSelf(m_searchModel->index(n - 1, 0), true));
        return;
    }
    const QModelIndex parent = current.parent();
    if (!parent.isValid()) {
        if (current.row() == 0)
            return;
        const QModelIndex previous = m_searchModel->index(current.row() - 1, 0);
        // From a heading, the row above on screen is the last child of the category before it. A
        // plain row simply takes its neighbour.
        setCurrentResult(isCategory(current) ? firstChildOrSelf(previous, true) : previous);
        return;
    }
    if (current.row() > 0) {
        setCurrentResult(m_searchModel->index(current.row() - 1, 0, parent));
        return;
    }
    if (parent.row() > 0)
        setCurrentResult(firstChildOrSelf(m_searchModel->index(parent.row() - 1, 0), true));
}

// Does what a double click on the current row does. A reset leaves no current row, so Return
// straight after typing does nothing until a row is picked with the arrows or the pointer.
void MainDialog::onSearchReturn()
{
    const QModelIndex current = m_searchView->currentIndex();
    if (current.isValid())
        onSearchDoubleClicked(current);
}

void MainDialog::onSearchDoubleClicked(const QModelIndex &index)
{
    // The id is copied out before leaveSearch(): clearing the text rebuilds the model, after which
    // the index no longer points at this row.
    const QString id = index.data(IdRole).toString();
    switch (index.data(NodeTypeRole).toInt()) {
    case BaseNode::Department:
        // A department row without an id has nothing to open, so the search stays as it is.
        if (id.isEmpty())
            return;
        leaveSearch();
        // The tab comes before the selection, because its page may be created only now.
        setCurrentTab(OrgTab);
        m_host.dataManager()->organizationManager()->setCurrentDep(id);
        break;
    case BaseNode::Person:
        leaveSearch();
        m_host.chatManager()->setCurrentChat(BaseNode::Person, id);
        break;
    case BaseNode::Group:
        leaveSearch();
        m_host.chatManager()->setCurrentChat(BaseNode::Group, id);
        break;
    default:
        break;
    }
}

// Serves keys and pointer alike, since both work by changing the current row.
void MainDialog::onCurrentChange(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid()) {
        m_hoverFrame->hide();
        return;
    }
    switch (current.data(NodeTypeRole).toInt()) {
    case BaseNode::Department:
        // A department at the top level is a category heading and gets no buttons. Found
        // departments lie one level below it.
        if (!current.parent().isValid()) {
            m_hoverFrame->hide();
            return;
        }
        // A department has no profile, so only the button that leads to the organisation tab
        // remains. The person case has to show the other one again.
        m_viewInfoBtn->hide();
        m_hoverFrame->show();
        break;
    case BaseNode::Person:
        m_viewInfoBtn->show();
        m_hoverFrame->show();
        break;
    case BaseNode::Group:
        m_hoverFrame->hide();
        break;
    default:
        break;
    }
    // isVisibleTo() tells whether the frame is meant to be shown, even while the list itself is
    // off screen.
    if (m_hoverFrame->isVisibleTo(m_searchView->viewport())) {
        // Within the viewport: a row wider than it would put the buttons
        // under the scroll bar.
        QRect r = m_searchView->visualRect(current);
        r.setRight(qMin(r.right(), m_searchView->viewport()->width() - 1));
        const QSize s = m_hoverFrame->sizeHint();
        const int top = (r.top() + r.bottom() - s.height()) / 2;
        // Centres the frame on the row at its right end. For a row from y 40 to 79 ending at x
        // 199, and a size hint of 48 by 24, top is (40 + 79 - 24) / 2 = 47 and the frame spans x
        // 150 to 198 and y 47 to 71.
        m_hoverFrame->setGeometry(QRect(QPoint(r.right() - s.width() - 1, top), QPoint(r.right() - 1, top + s.height())));
    }
}

QWidget *MainDialog::tabStopBeside(QWidget *from, bool forward) const
{
    // As Qt's own Tab walks the focus chain.
    const auto isStop = [this](QWidget *w) {
        // A widget with a focus proxy is no stop: the result list, for one, would hand the focus
        // straight back to the search box.
        return w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()
            && !w->focusProxy();
    };
    // The focus chain is a ring, so coming back to the start means that there is no other stop.
    for (QWidget *w = forward ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isStop(w))
            return w;
    }
    return nullptr;
}

// A hit was opened: the search is done, so its text must not stay behind
// over every tab.
void MainDialog::leaveSearch()
{
    m_searchEdit->onClear();
}

// Works on people only; any other row, or one without an id, is ignored.
void MainDialog::onSearchViewInfo()
{
    const QModelIndex current = m_searchView->currentIndex();
    const QString id = current.data(IdRole).toString();
    if (!current.isValid() || id.isEmpty() || current.data(NodeTypeRole).toInt() != BaseNode::Person)
        return;
    m_host.socket()->addGetUserInfoPacket(id);
    PersonalInfoWidget::showPersonInfoWidgetById(id, m_host, this);
}

// Shows where the hit stands in the organisation, while a double click on a person opens the chat.
void MainDialog::onSearchViewInOrg()
{
    const QModelIndex current = m_searchView->currentIndex();
    const QString id = current.data(IdRole).toString();
    if (!current.isValid() || id.isEmpty())
        return;
    // Like the id, the type must be read before leaveSearch() can rebuild the model.
    const int type = current.data(NodeTypeRole).toInt();
    if (type == BaseNode::Department) {
        leaveSearch();
        setCurrentTab(OrgTab);
        m_host.dataManager()->organizationManager()->setCurrentDep(id);
    } else if (type == BaseNode::Person) {
        leaveSearch();
        setCurrentTab(OrgTab);
        // The person is loaded first and selected second; keep this order.
        m_host.dataManager()->loadPersonInOrg(id);
        m_host.dataManager()->organizationManager()->setCurrentPerson(id);
    }
}

// Returns true only for Escape and the Tab keys, which it handles in full. Other events are acted
// on and then passed along to the widget.
bool MainDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape) {
                m_searchEdit->onClear();
                return true;
            }
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                // The tab's list must be back before the next stop is looked
                // for, or the hidden list is passed over; and showing the tab
                // may hand the focus to its page, so the stop is counted from
                // the search box.
                const auto modifiers = static_cast<QKeyEvent *>(event)->modifiers();
                // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, and both mean
                // backward.
                const bool forward = key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
                setCurrentTab(m_buttonGroup->checkedId());
                if (QWidget *next = tabStopBeside(m_searchEdit, forward))
                    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        if (event->type() == QEvent::FocusIn) {
            // The tab's button stays checked while the results cover its page, which is how the
            // way back is found later.
            m_leftStack->setCurrentIndex(0);
            // An empty box reads the recent people afresh on each entry; with text in it, the
            // earlier results are kept.
            if (m_searchEdit->text().isEmpty())
                rebuild(QString());
            m_searchEdit->setButtonShow(true);
        } else if (event->type() == QEvent::FocusOut) {
            // While the results are up, currentTab() is 0, so this call is not cut short. After
            // the Tab key has already restored the page, it does nothing.
            setCurrentTab(m_buttonGroup->checkedId());
            // Text left in the box keeps its way out.
            m_searchEdit->setButtonShow(!m_searchEdit->text().isEmpty());
        }
    } else if (watched == m_searchView->viewport()) {
        if (event->type() == QEvent::Leave) {
            // Without a current row, onCurrentChange() hides the buttons.
            m_searchView->setCurrentIndex(QModelIndex());
        } else if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            const QModelIndex index = m_searchView->indexAt(move->localPos().toPoint());
            // The row under the pointer becomes current, replacing one chosen with the arrows;
            // empty space below the rows clears it.
            m_searchView->setCurrentIndex(index.isValid() && index.model() ? index : QModelIndex());
        }
    }
    if (event->type() == QEvent::Show && (watched == m_searchEdit || watched == m_searchView->viewport()))
        ShowNewMessageTipWidget::destroy();
    return false;
}
