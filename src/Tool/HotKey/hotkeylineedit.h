#ifndef HOTKEYLINEEDIT_H
#define HOTKEYLINEEDIT_H

#include <QLineEdit>

// A field that records a key combination as hot-key text ("Ctrl+Alt+S") instead
// of taking typed text: each press shows the held modifiers and the key,
// Backspace empties it, and keys a hot key cannot use leave it as it was.
class HotKeyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    HotKeyLineEdit();

    // The hot-key text of a press; previous for a key a hot key cannot use.
    static QString keyText(int key, Qt::KeyboardModifiers modifiers, const QString &previous);

signals:
    // After every press the field handled.
    void hotkeyEditFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_previousText;
    QString m_keyText;
};

#endif // HOTKEYLINEEDIT_H
