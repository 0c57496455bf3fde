#ifndef HOTKEYSETTINGSPAGE_H
#define HOTKEYSETTINGSPAGE_H

#include "settingspage.h"

#include <array>

class AppSettings;
class QPushButton;
class QTableWidget;

// The Hotkeys page: the global keys that show the main window and start a
// screenshot.
class HotKeySettingsPage : public SettingsPage
{
    Q_OBJECT

public:
    enum HotKeyRow { ShowMainHotKey = 0, ScreenshotHotKey = 1, HotKeyCount = 2 };

    explicit HotKeySettingsPage(AppSettings &settings, QWidget *parent = nullptr);

    void revert() override;
    // False, after a warning, when a hot key holds modifiers alone.
    bool acceptable() override;
    bool apply() override;

    QStringList hotKeys() const;

private:
    void setupTable();
    void resetHotKeys();

    AppSettings &m_settings;
    QTableWidget *m_table = nullptr;
    QPushButton *m_btnReset = nullptr;
    std::array<QString, HotKeyCount> m_hotKey;
};

#endif // HOTKEYSETTINGSPAGE_H
