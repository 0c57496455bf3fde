/*
 * Checks the three password fields as the user types, sends the change and acts on the server's
 * answer. The edit handlers leave their verdicts in flags and keep copies of the accepted texts;
 * passwordStep reads only these, not the fields. The answer arrives later through the socket's
 * modifyPwdResult signal. m_pwdSentByApply carries over between the two steps whether Apply sent
 * the change, which decides who asks for the window to close. reset() must run before each opening
 * to clear what the last one left.
 */
#include "securitysettingspage.h"

#include "settingsform.h"
#include "Data/appsettings.h"
#include "Network/commonsocket.h"
#include "Tool/qbasemessagebox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSettings>

using namespace SettingsForm;

namespace {

void mark(QLabel *label, bool right)
{
    label->setPixmap(QPixmap(right ? QStringLiteral(":/images/SystemSettings/btn_ok.png")
                                   : QStringLiteral(":/images/SystemSettings/btn_no.png")));
}

} // namespace

SecuritySettingsPage::SecuritySettingsPage(AppSettings &settings, CommonSocket &socket, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_socket(socket)
{
    setObjectName(QStringLiteral("page_2"));
    label(this, "label_3", tr("Change password："), 20, 20);
    // Describes one line of the form. field and tick point at the page's members, so the loop
    // below can build the widgets and store them in one pass.
    struct Row
    {
        const char *label, *edit, *mark;
        QString text;
        QLineEdit **field;
        QLabel **tick;
    };
    const Row rows[] = {
        {"label_6", "edit_oldPassword", "label_oldPassword", tr("Current password："), &m_oldPasswordEdit,
         &m_oldPasswordMark},
        {"label_7", "edit_newPassword", "label_newPassword", tr("New password："), &m_newPasswordEdit,
         &m_newPasswordMark},
        {"label_8", "edit_reNewPassword", "label_renewPassword", tr("Confirm password："), &m_reNewPasswordEdit,
         &m_reNewPasswordMark},
    };
    int y = 60;
    for (const Row &r : rows) {
        QLabel *text = label(this, r.label, r.text, 40, y + 3, 120);
        auto *edit = named(new QLineEdit(this), r.edit);
        text->setBuddy(edit);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(20);
        edit->setGeometry(165, y, 160, 24);
        auto *tick = named(new QLabel(this), r.mark);
        // A 14-pixel mark set 5 below the top of a 24-pixel field leaves 5 under it, so it sits in
        // the middle.
        tick->setGeometry(335, y + 5, 14, 14);
        tick->setScaledContents(true);
        *r.field = edit;
        *r.tick = tick;
        y += 40;
    }
    // textEdited comes only from the user's typing, not from clear(), so reset() does not set off
    // the checks or paint marks on empty fields.
    connect(m_oldPasswordEdit, &QLineEdit::textEdited, this, &SecuritySettingsPage::oldEdited);
    connect(m_newPasswordEdit, &QLineEdit::textEdited, this, &SecuritySettingsPage::newEdited);
    connect(m_reNewPasswordEdit, &QLineEdit::textEdited, this, &SecuritySettingsPage::confirmEdited);
    connect(&m_socket, &CommonSocket::modifyPwdResult, this, &SecuritySettingsPage::answered);
}

QString SecuritySettingsPage::savedPassword() const
{
    return m_settings.getCurrentUserInfo().password;
}

void SecuritySettingsPage::reset()
{
    // Clearing the fields runs none of the edit handlers, so the marks and flags have to be put
    // back by hand.
    for (QLineEdit *edit : {m_oldPasswordEdit, m_newPasswordEdit, m_reNewPasswordEdit})
        edit->clear();
    for (QLabel *label : {m_oldPasswordMark, m_newPasswordMark, m_reNewPasswordMark})
        label->clear();
    m_newPwdConfirmed = false;
    m_pwdEdited = false;
    m_oldPwdCorrect = false;
    m_pwdSentByApply = false;
}

void SecuritySettingsPage::oldEdited(const QString &text)
{
    m_oldPwdCorrect = !text.isEmpty() && text == savedPassword();
    // The copy is taken only on a match. Further typing can clear the flag while the copy stays,
    // so the copy counts only while the flag is set.
    if (m_oldPwdCorrect)
        m_oldPassword = text;
    mark(m_oldPasswordMark, m_oldPwdCorrect);
}

// Only the mark is settled here; the flag and the copy that passwordStep uses come from
// confirmEdited.
void SecuritySettingsPage::newEdited(const QString &text)
{
    mark(m_newPasswordMark, !text.isEmpty() && text != savedPassword());
}

void SecuritySettingsPage::confirmEdited(const QString &text)
{
    // Typing in the confirm field is what marks the page as edited; until then passwordStep does
    // nothing.
    m_pwdEdited = true;
    // With "abc" saved and "xyz" as the new password, "xy" fails here and "xyz" passes, while
    // "abc" fails even when both fields hold it.
    m_newPwdConfirmed = !text.isEmpty() && text != savedPassword() && text == m_newPasswordEdit->text();
    if (m_newPwdConfirmed)
        m_newPassword = text;
    mark(m_reNewPasswordMark, m_newPwdConfirmed);
}

void SecuritySettingsPage::passwordStep(bool byApply)
{
    if (!m_pwdEdited)
        return;
    if (!m_newPwdConfirmed || !m_oldPwdCorrect) {
        QBaseMessageBox::tell(window(), tr("ModifyPswd failed!"), QBaseMessageBox::warn);
        return;
    }
    if (byApply) {
        // Tells answered() to leave the window open, as Apply does not close it.
        m_pwdSentByApply = true;
    } else if (m_pwdSentByApply) {
        // OK after an Apply that has already sent the change does not send it twice; it only asks
        // for the window to close.
        emit closeRequested();
        return;
    }
    m_socket.addModifyUserPwdPacket(m_newPassword, m_oldPassword);
}

void SecuritySettingsPage::answered(const QString &code)
{
    if (code != QLatin1String("0")) {
        // The fields and flags stay: the user corrects one and tries again.
        const QString error = CommonSocket::getErrorString(code.toInt());
        QBaseMessageBox::tell(window(), error.isEmpty() ? tr("ModifyPswd failed!") : error, QBaseMessageBox::warn);
        return;
    }
    // Until the confirm field is typed into again, a further OK or Apply sends nothing.
    m_pwdEdited = false;
    {
        // The block ends this object's life, and with it writes what is pending, before
        // passwordChanged goes out.
        QSettings scope(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
        scope.setValue(QStringLiteral("PwdChanged"), true);
        m_settings.written(scope);
    }
    emit passwordChanged(m_newPassword);
    QBaseMessageBox::tell(window(), tr("ModifyPswd successful!"), QBaseMessageBox::warn);
    // The change was sent by OK, so the window was waiting for this answer. Setting the flag keeps
    // a second answer from asking to close again.
    if (!m_pwdSentByApply) {
        m_pwdSentByApply = true;
        emit closeRequested();
    }
}
