#ifndef MAINDIALOG_H
#define MAINDIALOG_H

#include "Tool/qbasedialog.h"

class tabWidget_Recent;

// The main panel. For now it only keeps the own presence that its presence
// button will show; the tabs come with the main window.
class MainDialog : public QBaseDialog
{
    Q_OBJECT

public:
    explicit MainDialog(QWidget *parent = nullptr);
    ~MainDialog() override;

    void setUserState(int state);
    int userState() const { return m_userState; }

    // Switches to a tab; the conversations tab (1) is made on first use.
    void setCurrentTab(int index);
    int currentTab() const { return m_currentTab; }

private:
    int m_userState = 0;
    int m_currentTab = 0;
    tabWidget_Recent *m_recentTab = nullptr;
};

#endif // MAINDIALOG_H
