#ifndef MAINDIALOG_H
#define MAINDIALOG_H

#include "Tool/qbasedialog.h"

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

private:
    int m_userState = 0;
};

#endif // MAINDIALOG_H
