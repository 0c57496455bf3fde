/*
 * Declares the form page that RotateWidget puts first in its page stack. The page works on
 * settings and a session it is given by reference; the same settings also go to the network page,
 * so both pages share one set of values. Page switching and closing go out as signals, which
 * RotateWidget connects to its own slots.
 */
#ifndef LOGINDIALOG_H
#define LOGINDIALOG_H

#include "draggableframe.h"
#include <QPoint>

class AppSettings;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class SessionController;
class listViewWithDeleteButton;

// The login page: account, password, options and the progress animation.
// It starts the login through the session, follows its login state and asks the window to close once the user is logged in.
class LoginDialog : public DraggableFrame
{
    Q_OBJECT

public:
    LoginDialog(AppSettings &settings, SessionController &session, QWidget *parent = nullptr);
    ~LoginDialog() override;

    // These getters hand out the page's own widgets, not copies, so a caller's change shows in the
    // form. The members start as null, so a getter gives null until its widget is created.
    QComboBox *accountBox() const { return m_accountBox; }
    QLineEdit *accountEdit() const { return m_accountEdit; }
    QLineEdit *passwordEdit() const { return m_passwordEdit; }
    QCheckBox *savePasswordBox() const { return m_saveBox; }
    QCheckBox *autoLoginBox() const { return m_autoLoginBox; }
    QPushButton *loginButton() const { return m_loginButton; }
    QLabel *statusLabel() const { return m_statusLabel; }
    listViewWithDeleteButton *accountList() const { return m_accountList; }
    QWidget *progressBox() const { return m_progressBox; }
    // 0 the form, 1 the progress animation.
    int currentPage() const;

signals:
    // RotateWidget answers by showing the next page of its stack, from here the network settings.
    void rotateWindow();
    // True closes only the window, false quits the application; since false is the default, a bare
    // emit ends the program.
    void closeWindow(bool keepRunning = false);

public slots:
    void onSaveCheckUncheck(int state);
    void onAutoLoginCheck(int state);
    void onLogin();
    void onLoginStateChange(int state);
    void onNetSetting();
    void onComboCurrentIndexChanged(const QString &text);
    void onDeleteItem(int row);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // The name and password rows.
    QGridLayout *buildFields();
    void buildForm(QGridLayout *grid);
    void buildProgressPage();
    void loadData();
    void saveData();
    bool autoLoginAllowed() const;
    void stopFrames();

    // Held by reference, as is the session: both objects must outlive the page.
    AppSettings &m_settings;
    SessionController &m_session;
    QWidget *m_formPage = nullptr;
    QWidget *m_progressPage = nullptr;
    QStackedLayout *m_pages = nullptr;
    QComboBox *m_accountBox = nullptr;
    listViewWithDeleteButton *m_accountList = nullptr;
    QLineEdit *m_accountEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_loginButton = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_statusLabel = nullptr;
    QCheckBox *m_saveBox = nullptr;
    QCheckBox *m_autoLoginBox = nullptr;
    QToolButton *m_settingButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QWidget *m_progressBox = nullptr;
    QLabel *m_frameLabel = nullptr;
    int m_frameTimerId = 0;
    int m_frameCounter = 1;
    bool m_subscribed = false;
};

#endif // LOGINDIALOG_H
