/*
 * Places items from left to right at their size hints; from the first one that does not fit, the
 * items get an empty rectangle and their widgets are hidden. The fit is tested against the full
 * width first, and if that fails, again with the arrow's room taken off. The item list and the
 * list of hidden marks run in parallel, so adding and taking an item must change both at the same
 * position.
 */
#include "buttonlayout.h"

#include "toolbarextension.h"

#include <QStyle>
#include <QWidget>

buttonLayout::buttonLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
    // The arrow is a child of the parent widget but not an item of the layout, so setGeometry()
    // places it by hand.
    m_extension = new ToolBarExtension(parent);
    m_extension->hide();
}

buttonLayout::~buttonLayout()
{
    // The layout owns its items but not the widgets in them, which their parent deletes.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

// Used when a spacing is negative: a parent widget's style decides, a parent layout passes on its
// own spacing, and without a parent the answer is -1.
int buttonLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *parent = this->parent();
    if (!parent)
        return -1;
    if (parent->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(parent);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(parent)->spacing();
}

int buttonLayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int buttonLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

void buttonLayout::addItem(QLayoutItem *item)
{
    // A button without room is hidden but still measured, so that it comes
    // back when the row widens.
    if (QWidget *widget = item->widget()) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
    m_items.append(item);
    m_hidden.append(false);
}

int buttonLayout::count() const
{
    return m_items.size();
}

QLayoutItem *buttonLayout::itemAt(int index) const
{
    // An index out of range gives null, which is how loops over a layout find its end.
    return m_items.value(index);
}

QLayoutItem *buttonLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    m_hidden.removeAt(index);
    return m_items.takeAt(index);
}

Qt::Orientations buttonLayout::expandingDirections() const
{
    return {};
}

bool buttonLayout::hasHeightForWidth() const
{
    return true;
}

int buttonLayout::heightForWidth(int) const
{
    // The row never wraps, so the width does not matter. The arrow's height counts even while it
    // is hidden, so its appearing does not change the height.
    int height = m_extension->sizeHint().height();
    for (const QLayoutItem *item : m_items)
        height = qMax(height, item->sizeHint().height());
    return height;
}

QSize buttonLayout::minimumSize() const
{
    QSize size;
    // The largest item, not the sum of all: the parent may become narrower than the row, and the
    // rest then overflows.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize buttonLayout::sizeHint() const
{
    return minimumSize();
}

QList<QWidget *> buttonLayout::getHiddenList() const
{
    QList<QWidget *> hidden;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_hidden.at(i) && m_items.at(i)->widget())
            hidden.append(m_items.at(i)->widget());
    }
    return hidden;
}

void buttonLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int left = area.left();
    const int top = area.top();
    const int right = area.right();
    const int spacing = horizontalSpacing();

    bool overflow = false;
    int x = left;
    for (const QLayoutItem *item : m_items) {
        const int end = x + item->sizeHint().width();
        if (end > right) {
            overflow = true;
            break;
        }
        x = end + spacing;
    }

    // Items 30 wide with spacing 5 end at 30, 65 and 100. With left 0 and right 79 the third
    // overflows, so the limit drops to 79 - 5 - 13 = 61 and the second is hidden too.
    const int available = overflow ? right - spacing - 13 : right;
    bool hiding = false;
    int rowHeight = 0;
    x = left;
    for (int i = 0; i < m_items.size(); ++i) {
        QLayoutItem *item = m_items.at(i);
        const QSize hint = item->sizeHint();
        const int end = x + hint.width();
        // Once set it stays set, so a narrow item behind a wide one is not shown out of turn.
        hiding = hiding || end > available;
        m_hidden[i] = hiding;
        item->setGeometry(hiding ? QRect(QPoint(x, top), QSize(0, 0)) : QRect(QPoint(x, top), hint));
        // A minimum size outlasts the empty geometry; the button must not
        // paint under the arrow.
        if (QWidget *widget = item->widget())
            widget->setVisible(!hiding);
        rowHeight = qMax(rowHeight, hint.height());
        x = end + spacing;
    }

    if (overflow) {
        // Centres the arrow, 20 high, on the tallest item: a row height of 30 gives t = 5, so it
        // covers top + 5 to top + 24.
        const int t = (rowHeight - 20) / 2;
        m_extension->setGeometry(QRect(QPoint(right - 14, top + t), QPoint(right - 1, top + t + 19)));
        m_extension->show();
    } else {
        m_extension->hide();
    }
}
