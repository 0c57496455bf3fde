#ifndef SOUNDSETTINGSPAGE_H
#define SOUNDSETTINGSPAGE_H

#include "settingspage.h"

#include <QPointer>

#include <array>
#include <functional>

class AlertSound;
class AppSettings;
class QPushButton;
class QTableWidget;

// The Sounds page: a file and a switch per alert, each tried with "Test".
class SoundSettingsPage : public SettingsPage
{
    Q_OBJECT

public:
    enum SoundRow { NewMessageSound = 0, OnlineSound = 1, NoticeSound = 2, SoundCount = 3 };
    enum SoundColumn { SoundTypeColumn = 0, TestColumn = 1, StatusColumn = 2, PathColumn = 3, ChooseColumn = 4 };

    // Picks a sound file, starting in a folder; empty when the user cancels.
    using FilePicker = std::function<QString(QWidget *parent, const QString &startFolder)>;

    // An empty picker asks through the system's dialog; a null sound plays
    // through the media module's alert sounds.
    SoundSettingsPage(AppSettings &settings, const FilePicker &pickFile, const QPointer<AlertSound> &sound,
                      QWidget *parent = nullptr);

    void revert() override;
    bool apply() override;

    QStringList paths() const;
    QList<bool> switches() const;

private:
    void setupTable();
    void cellPressed(int row, int column);
    void resetSounds();
    void showPath(int row);
    void setStatusText(int row);
    AlertSound &sound() const;
    // Plays path for "Test"; the user is told when no sound comes of it.
    void testSound(const QString &path);

    AppSettings &m_settings;
    const FilePicker &m_pickFile;
    const QPointer<AlertSound> &m_sound;

    QTableWidget *m_table = nullptr;
    QPushButton *m_btnReset = nullptr;

    std::array<QString, SoundCount> m_path;
    std::array<bool, SoundCount> m_on{{true, true, true}};

    // The play "Test" started last, and the watch on its failure.
    int m_testPlay = 0;
    QMetaObject::Connection m_testWatch;
};

#endif // SOUNDSETTINGSPAGE_H
