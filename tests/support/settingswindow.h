#ifndef SETTINGSWINDOW_H
#define SETTINGSWINDOW_H

#include "Tool/SystemSetting/syssettingsdialog.h"
#include "Tool/toolhost.h"

// The one settings window, opened as the main panel opens it: on host's
// services, over its panel.
inline SysSettingsDialog *settingsWindow(ToolHost &host)
{
    return SysSettingsDialog::getSysSettingWidget(
        {*host.settings(), *host.socket(), *host.dataManager(), host.loginValues(), host}, host.panelWindow());
}

#endif // SETTINGSWINDOW_H
