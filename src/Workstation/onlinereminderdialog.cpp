/*
 * Keeps one reusable pop-up near the bottom right corner of the desktop, reached through the
 * static m_dialog. showOnlineReminder() creates it on first use and hands over to showWnd(), which
 * fills in picture and name, arranges the hiding and shows the window. The hiding goes through the
 * installed scheduler if there is one, otherwise through a QTimer. The pop-up has no parent, so
 * destroyOnlineReminder() has to delete it.
 */
#include "onlinereminderdialog.h"

#include "Data/persondata.h"
#include "Data/persondirectory.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

onlineReminderDialog *onlineReminderDialog::m_dialog = nullptr;

namespace {

onlineReminderDialog::Scheduler &scheduler()
{
    // Built on first use and empty until setScheduler() fills it; showWnd() reads an empty
    // function as "use the timer".
    static onlineReminderDialog::Scheduler s;
    return s;
}

QPalette textPalette(const QPalette &base, Qt::GlobalColor color)
{
    QPalette palette = base;
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(color, Qt::SolidPattern));
    return palette;
}

} // namespace

onlineReminderDialog::onlineReminderDialog(QWidget *parent)
    : QBaseDialog(parent)
{
    setWindowTitle(tr("Online Reminder"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);

    const QFont font = QApplication::font();
    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setAlignment(Qt::AlignLeft);
    m_pictureLabel->setFixedSize(50, 50);
    m_nameLabel = new QLabel(this);
    // A name holding markup is shown literally, not interpreted.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setAlignment(Qt::AlignLeft);
    m_nameLabel->setFont(font);
    auto *online = new QLabel(tr("online"));
    online->setPalette(textPalette(online->palette(), Qt::darkGray));
    online->setFont(font);

    auto *column = new QVBoxLayout;
    column->addStretch();
    column->addWidget(m_nameLabel);
    column->addSpacing(6);
    column->addWidget(online);
    column->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_pictureLabel);
    layout->addSpacing(10);
    layout->addLayout(column);

    setFixedSize(230, 100);
    const QRect desktop = QDesktopWidget().geometry();
    // On a 1920 by 1080 desktop this gives 1650, 919, which leaves 40 pixels to the right of the
    // 230 by 100 window and 61 below it.
    move(desktop.width() - 270, desktop.height() - 161);
    // showOnlineReminder() drops the result of new and relies on this assignment for its next
    // call.
    m_dialog = this;
}

onlineReminderDialog::~onlineReminderDialog()
{
    // Another instance may have registered itself since, and its pointer must stay.
    if (m_dialog == this)
        m_dialog = nullptr;
}

void onlineReminderDialog::setScheduler(Scheduler s)
{
    scheduler() = std::move(s);
}

void onlineReminderDialog::showOnlineReminder(const PersonDirectory &people, const QString &userId)
{
    if (!m_dialog)
        new onlineReminderDialog(nullptr);
    m_dialog->showWnd(people, userId);
}

void onlineReminderDialog::destroyOnlineReminder()
{
    delete m_dialog;
    m_dialog = nullptr;
}

void onlineReminderDialog::showWnd(const PersonDirectory &people, const QString &userId)
{
    const PersonData *record = people.findPersonData(userId);
    if (record) {
        const QImage avatar = record->image();
        const QImage picture = avatar.isNull() ? QImage(QStringLiteral(":/images/Main/vel.png")) : avatar;
        m_pictureLabel->setPixmap(QPixmap::fromImage(
            picture.scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        m_nameLabel->setText(record->name());
        m_nameLabel->setPalette(textPalette(m_nameLabel->palette(), Qt::blue));
        // Each announcement hides the pop-up on its own; an earlier one that
        // is still due wins.
        if (scheduler())
            scheduler()(VisibleMsecs, this, [dialog = QPointer<onlineReminderDialog>(this)] {
                // A scheduler may run the action after the pop-up was deleted; the guarded pointer
                // is null then.
                if (dialog)
                    dialog->hide();
            });
        else
            QTimer::singleShot(VisibleMsecs, this, &QWidget::hide);
    }
    show();
}
