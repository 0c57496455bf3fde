#ifndef GENERALSETTINGSPAGE_H
#define GENERALSETTINGSPAGE_H

#include "settingspage.h"

#include <functional>

class AppSettings;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// The General page: the main panel's behaviour, the auto-leave time and the
// login choices.
class GeneralSettingsPage : public SettingsPage
{
    Q_OBJECT

public:
    // account names the account logged in with at the time it is asked.
    GeneralSettingsPage(AppSettings &settings, std::function<QString()> account, QWidget *parent = nullptr);

    void revert() override;
    // False, after the warning, when the auto-leave field is empty.
    bool acceptable() override;
    bool apply() override;

signals:
    void hideOnQuitToggled(bool hide);

private:
    AppSettings &m_settings;
    const std::function<QString()> m_account;

    QCheckBox *m_openDepartment = nullptr;
    QRadioButton *m_hideOnQuitBtn = nullptr;
    QRadioButton *m_quitBtn = nullptr;
    QLineEdit *m_autoLeave = nullptr;
    QCheckBox *m_savePassword = nullptr;
    QCheckBox *m_autoLogin = nullptr;
};

#endif // GENERALSETTINGSPAGE_H
