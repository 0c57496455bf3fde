#ifndef SEARCHLINEEDIT_H
#define SEARCHLINEEDIT_H

#include <QLineEdit>
#include <QString>

class BaseToolButton;

// The search box: a magnifier and a prompt while it is empty and unfocused,
// and a clear button on the right that its owner shows and hides.
class SearchLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit SearchLineEdit(QWidget *parent = nullptr);

    void setButtonShow(bool show);
    // Shown grey while the box is empty.
    // The prompt, painted in the empty box, is also the box's accessible name.
    void setPromptText(const QString &text)
    {
        m_promptText = text;
        setAccessibleName(text);
    }
    // Extra room right of the clear button.
    void setTextOffset(int offset) { m_offset = offset; }

    // Set directly by the owners.
    int m_offset = 0;             // extra room right of the clear button
    BaseToolButton *m_clearButton = nullptr;
    QString m_promptText;

public slots:
    void onClear();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#endif // SEARCHLINEEDIT_H
