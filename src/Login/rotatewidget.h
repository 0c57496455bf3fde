#ifndef ROTATEWIDGET_H
#define ROTATEWIDGET_H

#include <QDialog>

class AppSettings;
class LoginDialog;
class NetworkCfgDlg;
class QStackedWidget;
class SessionController;

// The login window: a frameless window holding the login page and the
// network-settings page, switching between them at once on their request.
class RotateWidget : public QDialog
{
    Q_OBJECT

public:
    RotateWidget(AppSettings &settings, SessionController &session, QWidget *parent = nullptr);

    LoginDialog *loginPage() const { return m_loginPage; }
    NetworkCfgDlg *networkPage() const { return m_networkPage; }
    QStackedWidget *pages() const { return m_pages; }

public slots:
    void onClose(bool keepRunning);
    void onRotateWindow();
    void onMove(int dx, int dy);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initRotateWindow(AppSettings &settings, SessionController &session);

    QStackedWidget *m_pages = nullptr;
    LoginDialog *m_loginPage = nullptr;
    NetworkCfgDlg *m_networkPage = nullptr;
};

#endif // ROTATEWIDGET_H
