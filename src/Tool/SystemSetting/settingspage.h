#ifndef SETTINGSPAGE_H
#define SETTINGSPAGE_H

#include <QWidget>

// One page of the settings window with working copies of its own. The page
// changes only those and its widgets; the dialog decides when they are shown
// afresh and when they are stored.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Shows the stored values again; edits not yet applied are gone.
    virtual void revert() = 0;
    // False, after telling the user why, when the page cannot be stored as it stands.
    virtual bool acceptable() { return true; }
    // Hands the working copies to the settings, which the dialog then saves;
    // false when a settings file could not be written.
    virtual bool apply() = 0;
    // Once the settings are saved: what must follow the written file.
    virtual void saved() {}
};

#endif // SETTINGSPAGE_H
