#ifndef SYSSETTINGSDIALOG_H
#define SYSSETTINGSDIALOG_H

#include "Tool/qbasedialog.h"

#include <QPointer>

class QCheckBox;

// The system settings window, one for the whole client; its parent is the
// main panel. For now it holds what closing the main panel does.
class SysSettingsDialog : public QBaseDialog
{
    Q_OBJECT

public:
    static SysSettingsDialog *getSysSettingWidget();
    static void Destory();

    ~SysSettingsDialog() override;

    // Opens the quick-reply editor over the dialog.
    void showQuickReplyWidget();

    void readSettings();
    void writeSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    explicit SysSettingsDialog(QWidget *parent = nullptr);

    static QPointer<SysSettingsDialog> m_dialog;
    QCheckBox *m_quitBtn = nullptr;
};

#endif // SYSSETTINGSDIALOG_H
