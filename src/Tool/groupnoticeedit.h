#ifndef GROUPNOTICEEDIT_H
#define GROUPNOTICEEDIT_H

#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

// A group's description or notice: shown read-only, underlined and as tall
// as its text; setEditAble(true) turns it into a framed editor with its own
// Save and Cancel, which end the edit and tell the owner by noticeChanged.
// The text never grows past the maximum length: characters typed or pasted
// beyond it vanish where they were entered.
class GroupNoticeEdit : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int EditHeight = 170;
    static constexpr int EmptyHeight = 28;
    static constexpr int DefaultMaxLength = 200;

    explicit GroupNoticeEdit(QWidget *parent = nullptr);

    void setMaxLength(int length) { m_maxLength = length; }
    int maxLength() const { return m_maxLength; }

    // Offers Save and Cancel and starts editing when allowed.
    void setEditAble(bool allowed);
    // Starts editing when allowed and not editing already.
    void edit();
    // Shows a text read-only. An update that comes while the user edits
    // waits: Cancel shows it, Save supersedes it.
    void restore(const QString &text);

    bool isEditing() const { return m_editing; }
    // The text as the last edit left it.
    const QString &currentText() const { return m_currentText; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // The read height for a text at the box's present width and font.
    int heightFor(const QString &text) const;

public slots:
    void saveEdit();
    void cancelEdit();
    void onTextEditChange();

signals:
    void noticeChanged(bool saved);

protected:
    // The box may take its owner's width: the read height follows it, and
    // Save and Cancel stay at the right edge.
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();
    void showReadLook();
    void removeButtons();
    void fitHeight(const QString &text);

    bool m_editable = false;
    bool m_editing = false;
    int m_maxLength = DefaultMaxLength;
    QString m_currentText;
    // The text and width the read height was last fitted to, while the
    // read look holds.
    QString m_fittedText;
    int m_fittedWidth = 0;
    bool m_fitted = false;
    QString m_textBeforeEdit;
    // A restore() that came during the edit.
    QString m_deferredText;
    bool m_hasDeferred = false;
    QPointer<QPushButton> m_saveButton;
    QPointer<QPushButton> m_cancelButton;
};

#endif // GROUPNOTICEEDIT_H
