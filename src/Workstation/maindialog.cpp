#include "maindialog.h"

#include "Workstation/tabwidget_recent.h"

MainDialog::MainDialog(QWidget *parent)
    : QBaseDialog(parent)
{
}

MainDialog::~MainDialog() = default;

void MainDialog::setUserState(int state)
{
    m_userState = state;
}

void MainDialog::setCurrentTab(int index)
{
    if (index == 1 && !m_recentTab) {
        m_recentTab = new tabWidget_Recent(this);
        m_recentTab->createChild()->setParent(this);
    }
    m_currentTab = index;
}
