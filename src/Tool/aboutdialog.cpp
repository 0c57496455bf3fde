/*
 * Shows a fixed-size, frameless box with the product name, the client version and a notice, under
 * a coloured band painted by hand. With no title bar to hold, the window is moved through an event
 * filter on the banner and closed by its own button. The constructor records the dialog in the
 * static m_dialog, and the destructor clears that pointer, so code that finds it set has a living
 * dialog.
 */
#include "aboutdialog.h"

#include "closebutton.h"
#include "version.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

AboutDialog *AboutDialog::m_dialog = nullptr;

namespace {

// The client version, as the login request announces it.
const char clientVersion[] = VEL_CLIENT_VERSION;

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QBaseDialog(parent)
{
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(380, 232);

    m_banner = new QFrame(this);
    m_banner->setFrameShape(QFrame::NoFrame);
    m_banner->setObjectName(QStringLiteral("Chat_Title"));
    auto *logo = new QLabel(m_banner);
    logo->setFixedWidth(65);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/Main/vel.png")));
    auto *title = new QLabel(tr("Velmor Messenger"), m_banner);
    QFont titleFont = font();
    titleFont.setPointSize(20);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(0, 10, 0, 0);
    bannerRow->addWidget(logo);
    bannerRow->addWidget(title);
    // The labels in the banner pass mouse events up to it, so a drag may begin on the logo or the
    // title as well.
    m_banner->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 5, 20, 30);
    column->addWidget(m_banner);
    column->addWidget(new QLabel(QStringLiteral("Velmor Messenger"), this));
    column->addWidget(new QLabel(QLatin1String(clientVersion), this));
    auto *notice = new QLabel(tr("Messaging for teams. Provided as is, without warranty of any kind."), this);
    notice->setWordWrap(true);
    column->addWidget(notice);

    auto *close = createCloseButton(this, tr("Close"));
    connect(close, &QToolButton::pressed, this, &QWidget::close);

    m_dialog = this;
}

AboutDialog::~AboutDialog()
{
    // The pointer may name a later dialog by now, which has to stay recorded.
    if (m_dialog == this)
        m_dialog = nullptr;
}

void AboutDialog::destoryInstance()
{
    // Deleting null does nothing, so this may be called with no dialog open.
    delete m_dialog;
    m_dialog = nullptr;
}

void AboutDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::white);
    // The band takes the upper 90 of the 232 pixels; the rest stays white.
    painter.fillRect(QRect(0, 0, width(), 90), QColor(94, 177, 219));
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_banner)
        return QBaseDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_lastPos = mouse->globalPos();
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const QPoint pos = static_cast<QMouseEvent *>(event)->globalPos();
            // Moves by the step since the last event: from x 100 to 107 the window goes 7 to the
            // right. Screen positions are used because positions inside the banner shift along
            // with the window.
            move(this->pos() + pos - m_lastPos);
            m_lastPos = pos;
        }
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    // The event is watched, not consumed, so the banner still handles it.
    return false;
}
