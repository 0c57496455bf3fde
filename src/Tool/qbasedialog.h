#ifndef QBASEDIALOG_H
#define QBASEDIALOG_H

#include <QDialog>

// Base of the client's dialogs: Return and Enter never close one; Escape
// closes only the windows that ask for it, which have nothing to lose.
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
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_closesOnEscape = false;
};

#endif // QBASEDIALOG_H
