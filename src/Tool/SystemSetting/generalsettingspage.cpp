/*
 * Lets the user edit what closing the main panel does, the minutes before Away and the login
 * choices. The values live in two places: the close and auto-login choices in a QSettings scope
 * opened afresh for each use, the rest in AppSettings. revert() loads the widgets from both,
 * acceptable() checks the minutes, and apply() writes everything back. apply() does not check the
 * minutes itself, so acceptable() has to come first.
 */
#include "generalsettingspage.h"

#include "settingsform.h"
#include "Data/appsettings.h"
#include "Tool/qbasemessagebox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>

using namespace SettingsForm;

namespace {

QSettings systemScope()
{
    return QSettings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
}

} // namespace

GeneralSettingsPage::GeneralSettingsPage(AppSettings &settings, std::function<QString()> account, QWidget *parent)
    : SettingsPage(parent)
    , m_settings(settings)
    , m_account(std::move(account))
{
    setObjectName(QStringLiteral("page"));
    QLabel *mainPanel = label(this, "label_2", tr(" Main panel："), 20, 24, 78);
    m_openDepartment = placed(named(new QCheckBox(tr("Expand my department when login"), this),
                                    "checkBox_openDeparent"), after(mainPanel), 22);
    label(this, "label_4", tr("When you close main panel："), 20, 64);
    m_hideOnQuitBtn = placed(named(new QRadioButton(tr("Hide, do not exit"), this), "hideOnQuitBtn"), 40, 90);
    m_quitBtn = placed(named(new QRadioButton(tr("Exit"), this), "quitBtn"), 40, 116);
    m_quitBtn->setChecked(true);
    m_quitBtn->setFocusPolicy(Qt::NoFocus);

    label(this, "label_17", tr("Status setting："), 20, 160);
    QLabel *within = label(this, "label_18", tr("Within"), 40, 188);
    m_autoLeave = named(new QLineEdit(this), "Edit_timeAutoLeave");
    m_autoLeave->setGeometry(after(within), 185, 31, 22);
    m_autoLeave->setPlaceholderText(QStringLiteral("15"));
    label(this, "label_19", tr(" minute(s) if inactive , switch status to Away"), after(m_autoLeave, 2), 188);
    m_autoLeave->setAccessibleName(tr("Minutes before Away"));
    // A single digit is an incomplete match, which the validator lets stand, so 7 can be typed as
    // well as 15, while 0 and 100 are refused. Text set from code is not checked.
    m_autoLeave->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9]{1}[0-9]{1}")), this));

    label(this, "label_5", tr("Login setting："), 20, 232);
    m_savePassword = placed(named(new QCheckBox(tr("Save password"), this), "savePasswordCheckbox"), 40, 258);
    m_autoLogin = placed(named(new QCheckBox(tr("Auto login"), this), "autoLoginCheckbox"), after(m_savePassword, 20),
                         258);

    // clicked comes from the user alone, not from setChecked(), so revert() applies the same rule
    // itself.
    connect(m_autoLogin, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            m_savePassword->setChecked(true);
    });
    // toggled also fires when revert() changes the button, so listeners hear of a loaded value
    // that differs from the one shown.
    connect(m_hideOnQuitBtn, &QRadioButton::toggled, this, &GeneralSettingsPage::hideOnQuitToggled);
}

void GeneralSettingsPage::revert()
{
    QSettings scope = systemScope();
    m_autoLeave->setText(QString::number(m_settings.autoLeaveMinutes()));
    m_openDepartment->setChecked(m_settings.openDepDirectory());
    m_hideOnQuitBtn->setChecked(scope.value(QStringLiteral("HideOnQuit"), true).toBool());
    // The two buttons exclude each other. With nothing stored, the line above checks Hide, which
    // unchecks Exit, and this false changes nothing.
    m_quitBtn->setChecked(scope.value(QStringLiteral("Quit"), false).toBool());
    const QString account = m_account();
    // An account that is not among the saved ones leaves the box as it was.
    for (const SavedAccount &saved : qAsConst(m_settings.savedAccounts())) {
        if (saved.name == account) {
            m_savePassword->setChecked(saved.savePassword);
            break;
        }
    }
    m_autoLogin->setChecked(scope.value(QStringLiteral("AutoLogin"), false).toBool());
    // Auto login needs a saved password, whatever the account's entry says.
    if (m_autoLogin->isChecked())
        m_savePassword->setChecked(true);
}

bool GeneralSettingsPage::acceptable()
{
    if (!m_autoLeave->text().simplified().isEmpty())
        return true;
    QBaseMessageBox::tell(window(), tr("Please input number between 1 and 99"), QBaseMessageBox::warn);
    m_autoLeave->setText(QString::number(m_settings.autoLeaveMinutes()));
    return false;
}

bool GeneralSettingsPage::apply()
{
    bool ok = true;
    {
        // The inner block ends the QSettings object before the setters of AppSettings run.
        QSettings scope = systemScope();
        scope.setValue(QStringLiteral("HideOnQuit"), m_hideOnQuitBtn->isChecked());
        scope.setValue(QStringLiteral("Quit"), m_quitBtn->isChecked());
        scope.setValue(QStringLiteral("AutoLogin"), m_autoLogin->isChecked());
        ok = m_settings.written(scope);
    }
    m_settings.updateSavePasswordState(m_savePassword->isChecked());
    // An empty field would become 0 here; acceptable() keeps that out.
    m_settings.setAutoLeaveMinutes(m_autoLeave->text().toInt());
    m_settings.setOpenDepDirectory(m_openDepartment->isChecked());
    // Reports on the QSettings scope alone; the setters above give no result.
    return ok;
}
