// The settings window's Security page: the three fields checked as they are
// typed, the change sent on OK or Apply and the server's answer.

#include "syssettingsdialog.h"

#include "Network/loginvalues.h"
#include "Tool/toolhost.h"
#include "Data/appsettings.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>

namespace {

void mark(QLabel *label, bool right)
{
    label->setPixmap(QPixmap(right ? QStringLiteral(":/images/SystemSettings/btn_ok.png")
                                   : QStringLiteral(":/images/SystemSettings/btn_no.png")));
}

} // namespace

QString SysSettingsDialog::savedPassword() const
{
    return m_settings.getCurrentUserInfo().password;
}

// Brings the page back to its untouched state. Fields and marks may still be null here. Clearing a
// line edit from code does not emit textEdited, so the handlers below do not run and set marks or
// flags again.
void SysSettingsDialog::resetPasswordPage()
{
    for (QLineEdit *edit : {m_oldPasswordEdit, m_newPasswordEdit, m_reNewPasswordEdit}) {
        if (edit)
            edit->clear();
    }
    for (QLabel *label : {m_oldPasswordMark, m_newPasswordMark, m_reNewPasswordMark}) {
        if (label)
            label->clear();
    }
    m_newPwdConfirmed = false;
    m_pwdEdited = false;
    m_oldPwdCorrect = false;
}

void SysSettingsDialog::on_edit_oldPassword_textEdited(const QString &text)
{
    // An empty field is wrong even where the saved password is empty as well.
    m_oldPwdCorrect = !text.isEmpty() && text == savedPassword();
    if (m_oldPwdCorrect)
        m_oldPassword = text;
    mark(m_oldPasswordMark, m_oldPwdCorrect);
}

void SysSettingsDialog::on_edit_newPassword_textEdited(const QString &text)
{
    mark(m_newPasswordMark, !text.isEmpty() && text != savedPassword());
}

void SysSettingsDialog::on_edit_reNewPassword_textEdited(const QString &text)
{
    m_pwdEdited = true;
    // The repeated text has to differ from the saved password and equal the new one in full, so
    // the mark stays wrong while the user is still typing it.
    m_newPwdConfirmed = !text.isEmpty() && text != savedPassword() && text == m_newPasswordEdit->text();
    if (m_newPwdConfirmed)
        m_newPassword = text;
    mark(m_reNewPasswordMark, m_newPwdConfirmed);
}

// Apply sends the change and leaves the window open; OK sends it too, unless Apply did so before,
// and then just closes. A page whose repeat field was not edited has nothing to send.
void SysSettingsDialog::passwordStep(bool byApply)
{
    if (!m_pwdEdited)
        return;
    // Both flags follow the last edit of their fields, so this check needs no look at the texts.
    if (!m_newPwdConfirmed || !m_oldPwdCorrect) {
        QBaseMessageBox::tell(this, tr("ModifyPswd failed!"), QBaseMessageBox::warn);
        return;
    }
    if (byApply) {
        m_pwdSentByApply = true;
    } else if (m_pwdSentByApply) {
        accept();
        return;
    }
    m_socket.addModifyUserPwdPacket(m_newPassword, m_oldPassword);
}

// "0" means success. Another code is shown as its error text, or as the general message when there
// is none.
void SysSettingsDialog::onPwdChangedResult(const QString &code)
{
    if (code != QLatin1String("0")) {
        // The fields and flags stay: the user corrects one and tries again.
        const QString error = CommonSocket::getErrorString(code.toInt());
        QBaseMessageBox::tell(this, error.isEmpty() ? tr("ModifyPswd failed!") : error, QBaseMessageBox::warn);
        return;
    }
    m_pwdEdited = false;
    {
        // The block ends the QSettings object, which writes out pending values, before the steps
        // that follow.
        QSettings scope(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
        scope.setValue(QStringLiteral("PwdChanged"), true);
        m_settings.written(scope);
        m_settings.setUserNameAndPassword(m_host.account(), m_newPassword, m_host.savePassword());
    }
    // A relogin after a dropped line must use the new password.
    m_host.notePasswordChanged(m_newPassword);
    QBaseMessageBox::tell(this, tr("ModifyPswd successful!"), QBaseMessageBox::warn);
    // After OK alone the flag is still false, so the window closes here; after Apply it stays
    // open.
    if (!m_pwdSentByApply) {
        m_pwdSentByApply = true;
        accept();
    }
}
