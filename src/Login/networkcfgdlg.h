#ifndef NETWORKCFGDLG_H
#define NETWORKCFGDLG_H

#include "draggableframe.h"
#include <QPoint>

class AppSettings;
class QLabel;
class QLineEdit;

// The network-settings page: company code, server address and port.
class NetworkCfgDlg : public DraggableFrame
{
    Q_OBJECT

public:
    // Shows the settings' server values and saves the accepted ones there.
    explicit NetworkCfgDlg(AppSettings &settings, QWidget *parent = nullptr);

    QString getDomainName() const;
    QString getAddress() const;
    int getPort() const;

    QLineEdit *companyCodeEdit() const { return m_companyCodeEdit; }
    QLineEdit *addressEdit() const { return m_addressEdit; }
    QLineEdit *portEdit() const { return m_portEdit; }
    // Why the settings shown were refused; empty once they were saved.
    QString errorText() const;

signals:
    void rotateWindow();
    void closeWindow(bool keepRunning = false);

public slots:
    void onAccept();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QString problem() const;

    AppSettings &m_settings;

    QLineEdit *m_companyCodeEdit = nullptr;
    QLineEdit *m_addressEdit = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QLabel *m_errorLabel = nullptr;
};

#endif // NETWORKCFGDLG_H
