#include "maindialog.h"

MainDialog::MainDialog(QWidget *parent)
    : QBaseDialog(parent)
{
}

MainDialog::~MainDialog() = default;

void MainDialog::setUserState(int state)
{
    m_userState = state;
}
