#include "basetab.h"

BaseTab::BaseTab(QWidget *parent)
    : QWidget(parent)
{
}

BaseTab::~BaseTab() = default;

QWidget *BaseTab::createChild()
{
    return nullptr;
}

void BaseTab::showMenu(const QPoint &globalPos)
{
    Q_UNUSED(globalPos)
}
