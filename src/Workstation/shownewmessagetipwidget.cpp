#include "shownewmessagetipwidget.h"

#include "Chat/chatmanager.h"
#include "Workstation/maindialog.h"
#include "Workstation/panelhost.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

ShowNewMessageTipWidget *ShowNewMessageTipWidget::m_showW = nullptr;

namespace {

constexpr int ElideWidth = 190;

} // namespace

ShowNewMessageTipWidget::ShowNewMessageTipWidget(PanelHost &host, BaseNode::Type type, const QString &id,
                                                 const QPixmap &picture, const QString &title,
                                                 const QString &text)
    : QBaseDialog(host.mainDialog())
    , m_host(host)
    , m_type(type)
    , m_id(id)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);

    m_picture = new QLabel(this);
    m_picture->setFixedSize(40, 40);
    m_picture->setScaledContents(true);
    m_title = new QLabel(this);
    m_title->setMaximumWidth(200);
    m_text = new QLabel(this);
    m_text->setMaximumWidth(200);
    fill(picture, title, text);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_picture);
    auto *lines = new QVBoxLayout;
    lines->addStretch();
    lines->addWidget(m_title);
    lines->addWidget(m_text);
    lines->addStretch();
    layout->addLayout(lines);

    m_showW = this;

    resize(250, 70);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.right() - 255, area.top() + 30);
    }
    followPanel(true);
}

ShowNewMessageTipWidget::~ShowNewMessageTipWidget()
{
    if (m_showW == this)
        m_showW = nullptr;
}

void ShowNewMessageTipWidget::showNewMessageTip(PanelHost &host, BaseNode::Type type, const QString &id,
                                                const QPixmap &picture, const QString &title,
                                                const QString &text, const QString &msgId)
{
    if (m_showW)
        m_showW->setInfo(type, id, picture, title, text);
    else
        new ShowNewMessageTipWidget(host, type, id, picture, title, text);
    m_showW->m_msgId = msgId;
    m_showW->show();
}

void ShowNewMessageTipWidget::messageWithdrawn(BaseNode::Type type, const QString &id, const QString &msgId,
                                               const QString &notice)
{
    if (!m_showW || msgId.isEmpty() || m_showW->m_msgId != msgId || m_showW->m_type != type || m_showW->m_id != id)
        return;
    m_showW->m_text->setText(QFontMetrics(m_showW->font()).elidedText(notice, Qt::ElideRight, ElideWidth));
    m_showW->m_msgId.clear();
}

void ShowNewMessageTipWidget::destroy()
{
    if (m_showW)
        m_showW->deleteLater();
}

void ShowNewMessageTipWidget::setInfo(BaseNode::Type type, const QString &id, const QPixmap &picture,
                                      const QString &title, const QString &text)
{
    followPanel(false);
    fill(picture, title, text);
    m_type = type;
    m_id = id;
    m_msgId.clear();
    followPanel(true);
}

void ShowNewMessageTipWidget::fill(const QPixmap &picture, const QString &title, const QString &text)
{
    const QFontMetrics metrics(font());
    m_picture->setPixmap(picture);
    m_title->setText(metrics.elidedText(title, Qt::ElideRight, ElideWidth));
    m_text->setText(metrics.elidedText(text, Qt::ElideRight, ElideWidth));
}

// Exactly one connection closes the toast with the main panel.
void ShowNewMessageTipWidget::followPanel(bool on)
{
    QWidget *panel = m_host.mainDialog();
    if (!panel)
        return;
    if (on)
        connect(panel, &QObject::destroyed, this, &QWidget::close, Qt::UniqueConnection);
    else
        disconnect(panel, &QObject::destroyed, this, &QWidget::close);
}

QString ShowNewMessageTipWidget::titleText() const
{
    return m_title->text();
}

QString ShowNewMessageTipWidget::bodyText() const
{
    return m_text->text();
}

void ShowNewMessageTipWidget::updateRect()
{
}

void ShowNewMessageTipWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 202));
}

void ShowNewMessageTipWidget::showEvent(QShowEvent *event)
{
    QBaseDialog::showEvent(event);
    QTimer::singleShot(0, this, &ShowNewMessageTipWidget::updateRect);
}

void ShowNewMessageTipWidget::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (MainDialog *panel = m_host.mainDialog()) {
        panel->showNormal();
        panel->activateWindow();
    }
    m_host.chatManager()->setCurrentChat(m_type, m_id);
    deleteLater();
}
