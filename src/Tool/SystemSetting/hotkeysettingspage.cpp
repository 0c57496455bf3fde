/*
 * Edits the two global hot keys in a table with one row per key. The array m_hotKey holds the
 * working values, indexed by row: revert() fills it from the settings, a finished edit or a reset
 * changes it, and acceptable(), apply() and hotKeys() read it rather than the fields. Any code
 * that sets a field therefore has to set the array as well. Nothing reaches the settings before
 * apply().
 */
#include "hotkeysettingspage.h"

#include "settingsform.h"
#include "widgettable.h"
#include "Data/appsettings.h"
#include "Tool/HotKey/hotkeylineedit.h"
#include "Tool/HotKey/hotkeytext.h"
#include "Tool/qbasemessagebox.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace SettingsForm;

namespace {

// Row 0 gets Ctrl+Alt+S, any other row Ctrl+Alt+A, so a third hot key would need its own case
// here.
QString defaultHotKey(int row)
{
    return row == HotKeySettingsPage::ShowMainHotKey ? QStringLiteral("Ctrl+Alt+S") : QStringLiteral("Ctrl+Alt+A");
}

} // namespace

HotKeySettingsPage::HotKeySettingsPage(AppSettings &settings, QWidget *parent)
    : SettingsPage(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("page_4"));
    label(this, "label_10", tr("Global Hotkeys:"), 20, 20);
    label(this, "label_11", tr("Use hotkeys to simplify your chat experience."), 20, 48);
    m_table = named(new WidgetTable(HotKeyCount, 2, this), "tableWidget_Hotkey");
    m_table->setAccessibleName(tr("Global Hotkeys:"));
    m_table->setGeometry(20, 80, 450, 81);
    m_btnReset = pageButton(this, "Btn_resetHOTKEY", tr("RestoreHOTKEY"), 20, 176);
    setupTable();
    connect(m_btnReset, &QPushButton::released, this, &HotKeySettingsPage::resetHotKeys);
}

void HotKeySettingsPage::setupTable()
{
    QTableWidget *table = m_table;
    table->setHorizontalHeaderLabels({tr("Description"), tr("HOTKEY")});
    // The qualification is needed: the member of the same name hides the shared helper, and
    // without it the call would not find it.
    SettingsForm::setupTable(table);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    table->setColumnWidth(0, 200);
    table->setColumnWidth(1, 340);
    const QString names[HotKeyCount] = {tr("Show mainwindow"), tr("Screenshot")};
    for (int row = 0; row < HotKeyCount; ++row) {
        table->setItem(row, 0, new QTableWidgetItem(names[row]));
        auto *edit = new HotKeyLineEdit;
        cellEdit(edit);
        // Read with the key it holds as its value.
        edit->setAccessibleName(tr("Hotkey for \"%1\"").arg(names[row]));
        // The table takes ownership of the editor, which is why it was created without a parent.
        table->setCellWidget(row, 1, edit);
        // Stores the text only once the edit is finished; keys still being entered are not in
        // m_hotKey yet.
        connect(edit, &HotKeyLineEdit::hotkeyEditFinished, this, [this, row, edit] { m_hotKey[row] = edit->text(); });
    }
}

void HotKeySettingsPage::revert()
{
    // Keys stored by an earlier version in symbols show as the desktop writes them.
    m_hotKey[ShowMainHotKey] = HotKeyText::desktopText(m_settings.hotKeyShowMainWnd());
    m_hotKey[ScreenshotHotKey] = HotKeyText::desktopText(m_settings.hotKeyScreenShot());
    for (int row = 0; row < HotKeyCount; ++row) {
        if (auto *edit = qobject_cast<HotKeyLineEdit *>(m_table->cellWidget(row, 1)))
            edit->setText(m_hotKey[row]);
    }
}

bool HotKeySettingsPage::acceptable()
{
    for (const QString &key : m_hotKey) {
        // An empty entry passes, as a row without a hot key. Text that gives no key sequence, such
        // as Ctrl+Alt alone, is refused, and the first such row ends the check.
        if (!key.isEmpty() && HotKeyText::toKeySequence(key).isEmpty()) {
            QBaseMessageBox::tell(window(), tr("The hot key %1 needs a key besides the modifiers.").arg(key),
                                  QBaseMessageBox::warn);
            return false;
        }
    }
    return true;
}

bool HotKeySettingsPage::apply()
{
    m_settings.setHotKeyInfo(QString(), m_hotKey[ShowMainHotKey], m_hotKey[ScreenshotHotKey]);
    return true;
}

QStringList HotKeySettingsPage::hotKeys() const
{
    // In row order: the key for the main window, then the one for the screenshot.
    return QStringList(m_hotKey.begin(), m_hotKey.end());
}

void HotKeySettingsPage::resetHotKeys()
{
    for (int row = 0; row < HotKeyCount; ++row) {
        // Set directly, because the array otherwise changes only on a finished edit or a revert.
        // The stored keys stay until apply().
        m_hotKey[row] = defaultHotKey(row);
        if (auto *edit = qobject_cast<HotKeyLineEdit *>(m_table->cellWidget(row, 1)))
            edit->setText(m_hotKey[row]);
    }
}
