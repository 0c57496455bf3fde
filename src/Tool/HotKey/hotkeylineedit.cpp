#include "hotkeylineedit.h"

#include <QKeyEvent>

namespace {

struct NamedKey
{
    int key;
    const char *name;
};

// The names the stored hot keys use; HotKeyText reads them back.
const NamedKey namedKeys[] = {
    {Qt::Key_Escape, "Esc"},   {Qt::Key_Insert, "Ins"},     {Qt::Key_Delete, "Del"},
    {Qt::Key_Home, "Home"},    {Qt::Key_End, "End"},        {Qt::Key_Left, "Left"},
    {Qt::Key_Up, "Up"},        {Qt::Key_Right, "Right"},    {Qt::Key_Down, "Down"},
    {Qt::Key_PageUp, "PageUp"}, {Qt::Key_PageDown, "PageDown"},
};

} // namespace

HotKeyLineEdit::HotKeyLineEdit()
    : QLineEdit(nullptr)
{
}

QString HotKeyLineEdit::keyText(int key, Qt::KeyboardModifiers modifiers, const QString &previous)
{
    QString text;
    if (modifiers & Qt::ControlModifier)
        text += QChar(0x2318);
    if (modifiers & Qt::AltModifier)
        text += QChar(0x2325);
    if (modifiers & Qt::ShiftModifier)
        text += QChar(0x21E7);
    if (modifiers & Qt::MetaModifier)
        text += QChar(0x2303);

    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return text + QChar(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return text + QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    for (const NamedKey &named : namedKeys) {
        if (named.key == key)
            return text + QLatin1String(named.name);
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return text;
    if (key == Qt::Key_Backspace)
        return QString();
    return previous;
}

void HotKeyLineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return;
    m_previousText = text();
    m_keyText = keyText(event->key(), event->modifiers(), m_previousText);
    setText(m_keyText);
    emit hotkeyEditFinished();
}

void HotKeyLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (text().isEmpty() || text().endsWith(QLatin1Char('+')))
        setText(tr("null"));
    QLineEdit::focusOutEvent(event);
}
