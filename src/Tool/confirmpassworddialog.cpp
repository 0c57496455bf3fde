/*
 * Shows one masked field and leaves the judgement of the password to the host. Enter and OK both
 * lead to onOKButton(), which accepts the dialog when checkPassword() returns true; Cancel rejects
 * it. The host is kept by reference and must outlive the dialog.
 */
#include "confirmpassworddialog.h"

#include "Tool/toolhost.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

ConfirmPasswordDialog::ConfirmPasswordDialog(const ToolHost &host, QWidget *parent)
    : QBaseDialog(parent)
    , m_host(host)
    , m_password(new QLineEdit(this))
    , m_ok(new QPushButton(tr("OK"), this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setWindowTitle(tr("Password required"));
    setStyleSheet(QStringLiteral("QToolTip{color:red}"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please enter your Velmor password"), this));
    auto *field = new QHBoxLayout;
    auto *label = new QLabel(tr("Password:"), this);
    // The label names the box for a screen reader too.
    label->setBuddy(m_password);
    m_password->setAccessibleName(tr("Password"));
    field->addWidget(label);
    field->addWidget(m_password);
    layout->addLayout(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_password, &QLineEdit::returnPressed, this, &ConfirmPasswordDialog::onOKButton);
    connect(m_ok, &QPushButton::released, this, &ConfirmPasswordDialog::onOKButton);
    connect(m_cancel, &QPushButton::released, this, &QDialog::reject);
}

void ConfirmPasswordDialog::onOKButton()
{
    // A wrong password leaves the dialog open with the typed text in place, ready for another try.
    if (m_host.checkPassword(m_password->text())) {
        accept();
        return;
    }
    // Passing this dialog gives the tip its style sheet, hence the red text. The point is the
    // field's top left corner in screen coordinates.
    QToolTip::showText(m_password->mapToGlobal(QPoint(0, 0)),
                       tr("The password is wrong. Please confirm the password"), this);
}
