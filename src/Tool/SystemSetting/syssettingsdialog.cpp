#include "syssettingsdialog.h"

#include "quickreplywidget.h"
#include "velapplication.h"
#include "Workstation/maindialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

QPointer<SysSettingsDialog> SysSettingsDialog::m_dialog;

SysSettingsDialog *SysSettingsDialog::getSysSettingWidget()
{
    if (!m_dialog) {
        VelApplication *app = VelApplication::instance();
        m_dialog = new SysSettingsDialog(app ? app->mainDialog() : nullptr);
    }
    return m_dialog;
}

void SysSettingsDialog::Destory()
{
    delete m_dialog.data();
}

SysSettingsDialog::SysSettingsDialog(QWidget *parent)
    : QBaseDialog(parent)
{
    setClosesOnEscape(true);
    setWindowFlags(Qt::Window);
    setWindowTitle(tr("System settings"));
    m_quitBtn = new QCheckBox(tr("Quit when the main window closes"), this);
    auto *ok = new QPushButton(tr("OK"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        writeSettings();
        hide();
    });
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_quitBtn);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(420, 200);
}

SysSettingsDialog::~SysSettingsDialog()
{
    QuickReplyWidget::destroyInstance();
}

void SysSettingsDialog::showQuickReplyWidget()
{
    // Window-modal without a nested loop: the chat page that asked goes on.
    QuickReplyWidget::getInstance(this)->open();
}

void SysSettingsDialog::readSettings()
{
    QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
    m_quitBtn->setChecked(settings.value(QStringLiteral("Quit"), false).toBool());
}

void SysSettingsDialog::writeSettings()
{
    QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
    settings.setValue(QStringLiteral("Quit"), m_quitBtn->isChecked());
}

void SysSettingsDialog::showEvent(QShowEvent *event)
{
    readSettings();
    QBaseDialog::showEvent(event);
}
