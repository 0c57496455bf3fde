#ifndef CONFIRMPASSWORDDIALOG_H
#define CONFIRMPASSWORDDIALOG_H

#include "Tool/qbasedialog.h"

class QLineEdit;
class QPushButton;
class ToolHost;

// Asks for the login password again before a message that must be signed
// for is shown; exec() gives 1 only after the right password, as the
// host checks it.
class ConfirmPasswordDialog : public QBaseDialog
{
    Q_OBJECT

public:
    explicit ConfirmPasswordDialog(const ToolHost &host, QWidget *parent = nullptr);

    QLineEdit *passwordField() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void onOKButton();

private:
    const ToolHost &m_host;
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

#endif // CONFIRMPASSWORDDIALOG_H
