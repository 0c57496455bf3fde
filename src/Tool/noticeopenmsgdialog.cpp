/*
 * Shows receipts in a single reused toast. The static entry point creates the toast if m_dialog is
 * empty, lets setInfo() fill the labels and start the close timer, and then shows it. When the
 * timer fires, the toast is accepted, which hides but does not delete it, so the next receipt
 * finds the same object.
 */
#include "noticeopenmsgdialog.h"

#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Tool/toolhost.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// Turns null by itself when the toast is deleted, for instance with its parent, so the next
// receipt makes a new one instead of reaching a dead object.
QPointer<NoticeOpenMsgDialog> NoticeOpenMsgDialog::m_dialog;

namespace {

constexpr int AvatarSide = 37;

QPixmap avatarPixmap(const QImage &image)
{
    return QPixmap::fromImage(
        image.scaled(AvatarSide, AvatarSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

NoticeOpenMsgDialog::NoticeOpenMsgDialog(PersonDirectory &people, QWidget *parent)
    : QBaseDialog(parent)
    , m_people(people)
    , m_avatarLabel(new QLabel(this))
    , m_textLabel(new QLabel(this))
    , m_timeLabel(new QLabel(this))
    , m_subjectLabel(new QLabel(this))
    , m_closeTimer(new QTimer(this))
{
    setTitle(tr("Velmor Messenger"));
    setAccessibleName(tr("Message read"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    m_avatarLabel->setFixedSize(AvatarSide, AvatarSide);
    QPalette palette = m_timeLabel->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, Qt::darkGray);
    m_timeLabel->setPalette(palette);
    // A reader's name and a subject are the sender's text, never markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_subjectLabel->setTextFormat(Qt::PlainText);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_textLabel);
    texts->addWidget(m_timeLabel);
    texts->addWidget(m_subjectLabel);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_avatarLabel);
    layout->addLayout(texts);

    setFixedSize(252, 120);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 pixel wide screen at 0,0 right() is 1919, so the toast starts at x 1664 and
        // leaves 4 pixels free at the right edge.
        setGeometry(area.right() - 255, area.top() + 90, 252, 120);
    }
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setTimerType(Qt::PreciseTimer);
    m_closeTimer->setInterval(ShowMsecs);
    connect(m_closeTimer, &QTimer::timeout, this, &QDialog::accept);
}

NoticeOpenMsgDialog::~NoticeOpenMsgDialog() = default;

void NoticeOpenMsgDialog::showNoticeOpenMsgDialog(const ToolHost &host, BaseNode::Type type, const QString &userId,
                                                  const QString &name, const QString &subject, QDateTime time)
{
    // Only the receipt that makes the toast takes the directory and parent from host; the
    // directory is kept by reference and must outlive the toast.
    if (!m_dialog)
        m_dialog = new NoticeOpenMsgDialog(*host.dataManager(), host.panelWindow());
    m_dialog->setInfo(type, userId, name, subject, time);
    m_dialog->show();
}

// A forgotten toast that has a parent is still deleted with it; the next receipt makes a new one.
void NoticeOpenMsgDialog::destory()
{
    m_dialog = nullptr;
}

void NoticeOpenMsgDialog::setInfo(BaseNode::Type type, const QString &userId, const QString &name,
                                  const QString &subject, QDateTime time)
{
    if (type == BaseNode::Bulk) {
        m_avatarLabel->setPixmap(avatarPixmap(QImage(QStringLiteral(":/images/Main/img_multi.png"))));
    } else if (PersonData *person = m_people.findPersonData(userId)) {
        m_avatarLabel->setPixmap(avatarPixmap(person->getBigImage()));
    }
    m_textLabel->setText(tr("%0 openMsg").arg(name));
    m_timeLabel->setText(time.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    m_subjectLabel->setText(subject);
    // Starting a running timer begins the interval anew: a receipt 3 s after the first keeps the
    // toast up until 8 s.
    m_closeTimer->start();
}

QString NoticeOpenMsgDialog::text() const
{
    return m_textLabel->text();
}

QString NoticeOpenMsgDialog::timeText() const
{
    return m_timeLabel->text();
}

QString NoticeOpenMsgDialog::subject() const
{
    return m_subjectLabel->text();
}

// The translucent background set in the constructor leaves the window unpainted, so without this
// opaque fill the desktop would show through.
void NoticeOpenMsgDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, 255));
}
