#include "onlinereminderdialog.h"

#include "Data/datamanager.h"
#include "Data/persondata.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

onlineReminderDialog *onlineReminderDialog::m_dialog = nullptr;

namespace {
constexpr int VisibleMsecs = 5000;
}

onlineReminderDialog::onlineReminderDialog()
    : QBaseDialog(nullptr)
{
    m_dialog = this;
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_pictureLabel = new QLabel(this);
    m_nameLabel = new QLabel(this);
    auto *text = new QLabel(tr("online"), this);
    auto *column = new QVBoxLayout;
    column->addWidget(m_nameLabel);
    column->addWidget(text);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_pictureLabel);
    layout->addLayout(column);
}

onlineReminderDialog::~onlineReminderDialog()
{
    if (m_dialog == this)
        m_dialog = nullptr;
}

void onlineReminderDialog::showOnlineReminder(const QString &userId)
{
    if (!m_dialog)
        new onlineReminderDialog;
    m_dialog->showUser(userId);
}

void onlineReminderDialog::destroyOnlineReminder()
{
    delete m_dialog;
    m_dialog = nullptr;
}

void onlineReminderDialog::showUser(const QString &userId)
{
    DataManager *manager = DataManager::instance();
    const PersonData *record = manager ? manager->findPersonData(userId) : nullptr;
    m_nameLabel->setText(record ? record->name() : userId);
    m_pictureLabel->setPixmap(record ? QPixmap::fromImage(record->image()) : QPixmap());
    pupupShow();
    QTimer::singleShot(VisibleMsecs, this, &QWidget::hide);
}
