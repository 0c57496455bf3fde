#include "pagedcolumn.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The wheel loads nothing past a scroll range this large.
constexpr int MaxScrollRange = 999999;

} // namespace

PagedColumn::PagedColumn(QWidget *page)
    : m_scroll(new QScrollArea(page))
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The rows' own buttons are the stops; keys they leave unused (Page
    // Down, arrows) still reach the area through its children.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_column = new QFrame(m_scroll);
    m_layout = new QVBoxLayout(m_column);
    m_layout->addStretch();
    m_scroll->setWidget(m_column);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->installEventFilter(page);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

void PagedColumn::restart()
{
    m_oldestTime.clear();
    m_oldestId.clear();
    m_hasMore = true;
}

int PagedColumn::endIndex() const
{
    return qMax(0, m_layout->count() - 1);
}

void PagedColumn::passed(const QString &time, const QString &id)
{
    m_oldestTime = time;
    m_oldestId = id;
}

void PagedColumn::pageRead(int rows, int pageRows)
{
    if (rows < pageRows)
        m_hasMore = false;
}

bool PagedColumn::wantsMore(const QObject *watched, const QEvent *event, int margin) const
{
    if (watched != m_scroll->viewport() || event->type() != QEvent::Wheel || !m_hasMore
        || static_cast<const QWheelEvent *>(event)->angleDelta().y() >= 0)
        return false;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    return bar->value() + margin >= bar->maximum() && bar->maximum() <= MaxScrollRange;
}
