#include "groupnoticeedit.h"
#include "Tool/plaineditaccessible.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>

namespace {

const char EditLook[] = "border: 1px solid #b4b4b4;";
const char ReadLook[] = "border-bottom:1px;border-bottom-color:#e6e6e6;border-bottom-style: solid;"
                        "border-top:none;border-left:none;border-right:none;background-color: transparent;";
constexpr int ButtonWidth = 54;
constexpr int ButtonHeight = 20;
// Room under the text for the buttons while editing.
constexpr int ButtonRoom = 20;

} // namespace

GroupNoticeEdit::GroupNoticeEdit(QWidget *parent)
    : QTextEdit(parent)
{
    guardTextOffsets(this);
    setReadOnly(true);
    setViewportMargins(0, 0, 0, 0);
    setStyleSheet(QStringLiteral("GroupNoticeEdit{background:#FFFFFF}"));
    // The text opens selected: a Tab typed as a character would replace
    // the whole notice, so Tab moves on to Save as a keyboard user expects.
    setTabChangesFocus(true);
    connect(this, &QTextEdit::textChanged, this, &GroupNoticeEdit::onTextEditChange);
}

void GroupNoticeEdit::setEditAble(bool allowed)
{
    // The edit look's height holds until an edit ends.
    m_fitted = false;
    setFixedHeight(EditHeight);
    setStyleSheet(QLatin1String(EditLook));
    m_editable = allowed;

    removeButtons();
    m_saveButton = new QPushButton(tr("Save"), this);
    connect(m_saveButton, &QPushButton::released, this, &GroupNoticeEdit::saveEdit);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    connect(m_cancelButton, &QPushButton::released, this, &GroupNoticeEdit::cancelEdit);
    placeButtons();
    // Made after every other control, the buttons would come last in the
    // window's Tab chain, far from the text they save.
    QWidget::setTabOrder(this, m_saveButton);
    QWidget::setTabOrder(m_saveButton, m_cancelButton);
    m_saveButton->show();
    m_cancelButton->show();

    edit();
}

void GroupNoticeEdit::placeButtons()
{
    const int w = width();
    const int h = height();
    if (m_saveButton)
        m_saveButton->setGeometry(w - 131, h - 31, ButtonWidth, ButtonHeight);
    if (m_cancelButton)
        m_cancelButton->setGeometry(w - 66, h - 31, ButtonWidth, ButtonHeight);
}

void GroupNoticeEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    placeButtons();
    if (m_fitted && !m_editing && width() != m_fittedWidth)
        fitHeight(m_fittedText);
}

void GroupNoticeEdit::edit()
{
    if (!m_editable || m_editing)
        return;
    m_editing = true;
    viewport()->setContentsMargins(0, 0, 0, ButtonRoom);
    m_textBeforeEdit = toPlainText();
    setReadOnly(false);
    selectAll();
}

void GroupNoticeEdit::saveEdit()
{
    if (!m_editing)
        return;
    m_currentText = toPlainText();
    m_editing = false;
    // The saved text is newer than anything that came meanwhile.
    m_hasDeferred = false;
    m_deferredText.clear();
    showReadLook();
    removeButtons();
    emit noticeChanged(true);
    setReadOnly(true);
    m_currentText = toPlainText();
    fitHeight(m_currentText);
}

void GroupNoticeEdit::cancelEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    setStyleSheet(QLatin1String(ReadLook));
    setPlainText(m_hasDeferred ? m_deferredText : m_textBeforeEdit);
    m_hasDeferred = false;
    m_deferredText.clear();
    setViewportMargins(0, 0, 0, 0);
    viewport()->setContentsMargins(0, 0, 0, 0);
    emit noticeChanged(false);
    removeButtons();
    setReadOnly(true);
    m_currentText = toPlainText();
    fitHeight(m_currentText);
}

void GroupNoticeEdit::restore(const QString &text)
{
    if (m_editing) {
        m_deferredText = text;
        m_hasDeferred = true;
        return;
    }
    setStyleSheet(QLatin1String(ReadLook));
    setPlainText(text);
    setViewportMargins(0, 0, 0, 0);
    removeButtons();
    setReadOnly(true);
    fitHeight(text);
    show();
}

void GroupNoticeEdit::onTextEditChange()
{
    const QString text = toPlainText();
    const int excess = text.size() - m_maxLength;
    if (excess <= 0)
        return;
    const int position = textCursor().position();
    const int start = position - excess;
    // A text set whole leaves the cursor at its start: keep its beginning.
    const QString kept = start >= 0 ? text.left(start) + text.mid(position) : text.left(m_maxLength);
    setPlainText(kept);
    QTextCursor cursor = textCursor();
    cursor.setPosition(qMax(0, start));
    setTextCursor(cursor);
}

int GroupNoticeEdit::heightFor(const QString &text) const
{
    if (text.isEmpty())
        return EmptyHeight;
    const QFontMetrics metrics = fontMetrics();
    const int boxWidth = width();
    int lines = 0;
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        // A box not laid out yet has no width: each part counts as one line.
        lines += boxWidth > 0 ? metrics.horizontalAdvance(part) / boxWidth + 1 : 1;
    }
    const int height = lines * metrics.lineSpacing() + 15;
    return height > EmptyHeight - 1 ? height : EmptyHeight;
}

void GroupNoticeEdit::showReadLook()
{
    setStyleSheet(QLatin1String(ReadLook));
    setViewportMargins(0, 0, 0, 0);
    viewport()->setContentsMargins(0, 0, 0, 0);
}

void GroupNoticeEdit::removeButtons()
{
    // The keyboard on a button that goes stays with the box it ended.
    if ((m_saveButton && m_saveButton->hasFocus()) || (m_cancelButton && m_cancelButton->hasFocus()))
        setFocus(Qt::OtherFocusReason);
    // Save and Cancel end the edit from their own signal: delete them later.
    if (m_saveButton)
        m_saveButton->deleteLater();
    if (m_cancelButton)
        m_cancelButton->deleteLater();
    m_saveButton = nullptr;
    m_cancelButton = nullptr;
}

void GroupNoticeEdit::fitHeight(const QString &text)
{
    m_fitted = true;
    m_fittedText = text;
    m_fittedWidth = width();
    setFixedHeight(heightFor(text));
}
