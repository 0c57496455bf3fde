#ifndef SECURITYSETTINGSPAGE_H
#define SECURITYSETTINGSPAGE_H

#include <QWidget>

class AppSettings;
class CommonSocket;
class QLabel;
class QLineEdit;

// The Security page: the three password fields checked as they are typed,
// the change sent on OK or Apply and the server's answer.
class SecuritySettingsPage : public QWidget
{
    Q_OBJECT

public:
    SecuritySettingsPage(AppSettings &settings, CommonSocket &socket, QWidget *parent = nullptr);

    // Empty fields and a fresh start, as on every opening.
    void reset();
    // The password part of OK and Apply.
    void passwordStep(bool byApply);

signals:
    // The server took password; relogins and the saved account use it now.
    void passwordChanged(const QString &password);
    // The change is done and the window can close.
    void closeRequested();

private:
    QString savedPassword() const;
    void oldEdited(const QString &text);
    void newEdited(const QString &text);
    void confirmEdited(const QString &text);
    void answered(const QString &code);

    AppSettings &m_settings;
    CommonSocket &m_socket;

    QLineEdit *m_oldPasswordEdit = nullptr;
    QLineEdit *m_newPasswordEdit = nullptr;
    QLineEdit *m_reNewPasswordEdit = nullptr;
    QLabel *m_oldPasswordMark = nullptr;
    QLabel *m_newPasswordMark = nullptr;
    QLabel *m_reNewPasswordMark = nullptr;

    bool m_newPwdConfirmed = false;
    bool m_pwdEdited = false;
    bool m_oldPwdCorrect = false;
    bool m_pwdSentByApply = false;
    QString m_newPassword;
    QString m_oldPassword;
};

#endif // SECURITYSETTINGSPAGE_H
