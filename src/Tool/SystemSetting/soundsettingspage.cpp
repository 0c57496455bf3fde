/*
 * Lets the user switch the alert sounds on or off, choose their files and test them, one table row
 * for each sound. m_path and m_on, indexed by row, are the working copies: revert() fills them
 * from the settings, the cell buttons and resetSounds() change them, and apply() hands them back.
 * Every change to a copy is followed by showPath or setStatusText, which keep the cells in step.
 * The constructor builds the cells without paths or status texts, so revert() must run before the
 * page is shown. A test plays the working copy, applied or not.
 */
#include "soundsettingspage.h"

#include "elidedlineedit.h"
#include "settingsform.h"
#include "widgettable.h"
#include "Data/appsettings.h"
#include "Data/soundfile.h"
#include "Platform/alertsound.h"
#include "Platform/mediamodule.h"
#include "Tool/qbasemessagebox.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace SettingsForm;

namespace {

// The settings' keys, in row order; the names shown in setupTable follow the same order and must
// be changed together with these. Nine characters hold the longest key, "NewAlert", and its
// terminator.
const char kSoundNames[][9] = {"NewMsg", "Online", "NewAlert"};

} // namespace

SoundSettingsPage::SoundSettingsPage(AppSettings &settings, const FilePicker &pickFile,
                                     const QPointer<AlertSound> &sound, QWidget *parent)
    : SettingsPage(parent)
    , m_settings(settings)
    , m_pickFile(pickFile)
    , m_sound(sound)
{
    setObjectName(QStringLiteral("page_3"));
    label(this, "label", tr("SoundSetting"), 20, 20);
    label(this, "label_9", tr("Turn On/Off the alert sound by switch the Status below"), 20, 48);
    m_table = named(new WidgetTable(SoundCount, 5, this), "SoundtableWidget");
    m_table->setAccessibleName(tr("Alert sounds"));
    // Has to come before setupTable, which divides this width among the columns. The height takes
    // a 25-pixel header and three rows of 25; there is no scroll bar to reach a fourth.
    m_table->setGeometry(20, 80, 470, 101);
    setupTable();
    // After the table's controls, as Tab goes.
    m_btnReset = pageButton(this, "Btn_resetSound", tr("RestoreSound"), 20, 196);
    connect(m_btnReset, &QPushButton::pressed, this, &SoundSettingsPage::resetSounds);
}

void SoundSettingsPage::setupTable()
{
    QTableWidget *table = m_table;
    table->setHorizontalHeaderLabels({tr("SoundType"), tr("Test"), tr("Status"), tr("FilePath"), QString()});
    // Qualified because the page's own setupTable hides the shared function of the same name.
    SettingsForm::setupTable(table);
    table->horizontalHeader()->setSectionResizeMode(TestColumn, QHeaderView::Fixed);
    // The type and status columns fit their texts in the interface language;
    // the path, elided at its start, gives way down to a readable width.
    const QFontMetrics metrics(table->font());
    // Wide enough for either state and the heading, so the column need not change when a sound is
    // switched.
    int status = 40;
    for (const QString &text : {tr("Open"), tr("Close"), tr("Status")})
        status = qMax(status, metrics.horizontalAdvance(text) + 16);
    const QString names[SoundCount] = {tr("New Message"), tr("Contact Online"), tr("Notice")};
    int type = 0;
    for (const QString &text : {names[0], names[1], names[2], tr("SoundType")})
        type = qMax(type, metrics.horizontalAdvance(text) + 16);
    const int minimumPath = 120;
    // Caps the type column so that the path keeps its minimum. With a table 470 wide and a status
    // of 60 the cap is 470 - 40 - 60 - 120 - 32 = 218; a type of 250 is cut to that and the path
    // gets exactly 120.
    type = qMin(type, table->width() - 40 - status - minimumPath - 32);
    // The path takes what the others leave, so the widths add up to the table's: with a type of
    // 100 and a status of 60 it gets 238 of 470.
    const int widths[] = {type, 40, status, table->width() - type - 40 - status - 32, 32};
    // The header's own minimum (from its font and style) would widen the
    // narrow button columns past the table's edge, cutting the last one.
    table->horizontalHeader()->setMinimumSectionSize(qMin(widths[TestColumn], widths[ChooseColumn]));
    for (int c = 0; c < 5; ++c)
        table->setColumnWidth(c, widths[c]);
    for (int row = 0; row < SoundCount; ++row) {
        table->setItem(row, SoundTypeColumn, new QTableWidgetItem(names[row]));
        // Made in the order Tab takes them, the order they are seen in.
        auto *test = new QToolButton;
        test->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
        auto *status = new QToolButton;
        auto *path = cellEdit(new ElidedLineEdit);
        // The path changes only through the choose button or a reset, so a half-typed name cannot
        // end up in the working copy.
        path->setReadOnly(true);
        auto *choose = new QToolButton;
        choose->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        for (QToolButton *b : {test, status, choose}) {
            b->setAutoRaise(true);
            b->setStyleSheet(QLatin1String(kCellButtonStyle));
        }
        // A screen reader hears which sound each control is for.
        test->setAccessibleName(tr("Test the \"%1\" sound").arg(names[row]));
        status->setAccessibleName(tr("Switch the \"%1\" sound on or off").arg(names[row]));
        path->setAccessibleName(tr("File of the \"%1\" sound").arg(names[row]));
        choose->setAccessibleName(tr("Choose the file of the \"%1\" sound").arg(names[row]));
        // The widgets were made without a parent; the table takes ownership of each one here.
        table->setCellWidget(row, TestColumn, test);
        table->setCellWidget(row, StatusColumn, status);
        table->setCellWidget(row, PathColumn, path);
        table->setCellWidget(row, ChooseColumn, choose);
        connect(test, &QToolButton::pressed, this, [this, row] { cellPressed(row, TestColumn); });
        connect(status, &QToolButton::pressed, this, [this, row] { cellPressed(row, StatusColumn); });
        // Acts on release, so the button is up again before the file dialog takes over.
        connect(choose, &QToolButton::released, this, [this, row] { cellPressed(row, ChooseColumn); });
    }
}

// Overwrites both working copies and their cells, dropping unapplied edits. A sound missing from
// the map gets the values of a default SoundSetting.
void SoundSettingsPage::revert()
{
    for (int row = 0; row < SoundCount; ++row) {
        const SoundSetting sound = m_settings.soundMap().value(QLatin1String(kSoundNames[row]));
        m_path[row] = sound.path;
        m_on[row] = sound.enabled;
        setStatusText(row);
        showPath(row);
    }
}

bool SoundSettingsPage::apply()
{
    bool changed = false;
    for (int row = 0; row < SoundCount; ++row) {
        const QString name = QLatin1String(kSoundNames[row]);
        // Read before the new values are set below; afterwards the comparison would find no
        // difference.
        const SoundSetting stored = m_settings.soundMap().value(name);
        changed = changed || stored.path != m_path[row] || stored.enabled != m_on[row];
        m_settings.setSoundMapData(name, m_path[row], m_on[row]);
    }
    // A user told that no sound can be heard may have mended that meanwhile.
    if (changed)
        sound().retry();
    return true;
}

// Returns the working copies in row order, which may differ from the stored settings until
// apply().
QStringList SoundSettingsPage::paths() const
{
    return QStringList(m_path.begin(), m_path.end());
}

QList<bool> SoundSettingsPage::switches() const
{
    return QList<bool>(m_on.begin(), m_on.end());
}

void SoundSettingsPage::showPath(int row)
{
    // The cast gives null for a cell without such a widget, and the row is then left as it is.
    if (auto *path = qobject_cast<QLineEdit *>(m_table->cellWidget(row, PathColumn))) {
        path->setText(m_path[row]);
        path->setToolTip(m_path[row]);
    }
}

void SoundSettingsPage::setStatusText(int row)
{
    if (auto *status = qobject_cast<QToolButton *>(m_table->cellWidget(row, StatusColumn))) {
        status->setText(m_on[row] ? tr("Open") : tr("Close"));
        // Its name says what it does; the state it shows goes with it.
        status->setAccessibleDescription(status->text());
    }
}

void SoundSettingsPage::cellPressed(int row, int column)
{
    // Each button of the table ends up here with its row and column. Test leaves the working
    // copies alone; the other two change one of them and then its cell.
    switch (column) {
    case TestColumn:
        // The player would stay silent and only log; the user learns why here.
        if (!SoundFile::isPlayable(m_path[row])) {
            QBaseMessageBox::tell(window(),
                                  tr("The sound file \"%1\" cannot be played: it is missing or is not a PCM WAV "
                                     "file.")
                                      .arg(m_path[row]),
                                  QBaseMessageBox::warn);
        } else {
            testSound(m_path[row]);
        }
        break;
    case StatusColumn:
        m_on[row] = !m_on[row];
        setStatusText(row);
        break;
    case ChooseColumn: {
        // Opens the dialog in the current file's folder: "/a/b/c.wav" gives "/a/b". A path without
        // a slash gives -1, for which left() returns the whole text.
        const QString start = m_path[row].left(m_path[row].lastIndexOf(QLatin1Char('/')));
        const QString file = m_pickFile
            ? m_pickFile(window(), start)
            : QFileDialog::getOpenFileName(window(), tr("SelectSoundFile"), start, tr("Wave Files(*.wav)"));
        // An empty answer means the user cancelled, and the old path stays.
        if (file.isEmpty())
            break;
        m_path[row] = file;
        showPath(row);
        break;
    }
    default:
        break;
    }
}

// Uses the player the page was given while that exists. The pointer is null when none was given or
// it has been destroyed, and the shared player of MediaModule takes over.
AlertSound &SoundSettingsPage::sound() const
{
    return m_sound ? *m_sound : MediaModule::alertSound();
}

void SoundSettingsPage::testSound(const QString &path)
{
    // Inside this line the bare name already means the new reference, so the method needs this->
    // to be reached.
    AlertSound &sound = this->sound();
    // Drops the watch of the previous test; otherwise each test would add another and one failure
    // could be told several times.
    disconnect(m_testWatch);
    // Silence alone would leave the user guessing: no output device, a
    // sound server that is not running.
    m_testWatch = connect(&sound, &AlertSound::failed, this, [this](int play) {
        // The player also reports failures of plays that are not this test; only the number play()
        // returned for the latest test counts.
        if (play != m_testPlay)
            return;
        // Cleared before the message opens, so a repeated report of the same play is not told
        // again.
        m_testPlay = 0;
        QBaseMessageBox::tell(window(),
                              tr("No sound can be played: this computer has no working sound output, or it is "
                                 "in use."),
                              QBaseMessageBox::warn);
    });
    // The number is known only once play() returns, so the watch compares with the member when the
    // signal comes rather than with a captured value.
    m_testPlay = sound.play(path);
}

// Changes the working copies only; the settings keep the old sounds until apply(), and revert()
// brings them back.
void SoundSettingsPage::resetSounds()
{
    const QString base = m_settings.baseDataPath();
    for (int row = 0; row < SoundCount; ++row) {
        // With "/data" as the base, the first row becomes "/data/NewMsg.wav". Whether the file
        // exists is not checked here; a press on Test tells.
        m_path[row] = QStringLiteral("%1/%2.wav").arg(base, QLatin1String(kSoundNames[row]));
        showPath(row);
        m_on[row] = true;
        setStatusText(row);
    }
}
