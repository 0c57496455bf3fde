#ifndef QBASEDIALOG_H
#define QBASEDIALOG_H

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

// Base of the client's dialogs: Escape closes one as its Cancel does (the
// main panel opts out); Return presses the focused button, or else the
// button the dialog names as its OK, and nothing at all without one, so a
// stray Return never closes a dialog with half-typed work.
class QBaseDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QBaseDialog(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Resizes to the size hint, centres on the primary screen and shows.
    void pupupShow();

    // The top-left corner that centres a size on the primary screen.
    static QPoint centredOnPrimaryScreen(const QSize &size);

protected:
    void setClosesOnEscape(bool closes) { m_closesOnEscape = closes; }
    // The buttons Return and Escape press (a hidden or disabled one is not
    // pressed: Escape then closes the window, Return does nothing).
    void setAcceptButton(QAbstractButton *button) { m_acceptButton = button; }
    void setCancelButton(QAbstractButton *button) { m_cancelButton = button; }
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_closesOnEscape = true;
    QPointer<QAbstractButton> m_acceptButton;
    QPointer<QAbstractButton> m_cancelButton;
};

#endif // QBASEDIALOG_H
