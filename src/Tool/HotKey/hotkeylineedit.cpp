#include "hotkeylineedit.h"

#include "hotkeytext.h"

#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace {

// Keys a hot key may end in besides letters, digits and F1 to F35.
const int namedKeys[] = {
    Qt::Key_Escape, Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Home,   Qt::Key_End,      Qt::Key_Left,
    Qt::Key_Up,     Qt::Key_Right,  Qt::Key_Down,   Qt::Key_PageUp, Qt::Key_PageDown,
};

bool usableKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)
        || (key >= Qt::Key_F1 && key <= Qt::Key_F35))
        return true;
    return std::find(std::begin(namedKeys), std::end(namedKeys), key) != std::end(namedKeys);
}

} // namespace

HotKeyLineEdit::HotKeyLineEdit()
    : QLineEdit(nullptr)
{
}

QString HotKeyLineEdit::keyText(int key, Qt::KeyboardModifiers modifiers, const QString &previous)
{
    const int held = int(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier));
    // Written as the desktop writes it, e.g. "Ctrl+Alt+S"; the registration reads the same text.
    if (usableKey(key))
        return HotKeyText::fromKeySequence(QKeySequence(held | key));
    // Modifiers alone, "Ctrl+Alt+": the field waits for the key.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return held ? QKeySequence(held).toString(QKeySequence::PortableText) : QString();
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
