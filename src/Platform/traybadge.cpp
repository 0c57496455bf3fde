/*
 * Keeps an unread badge on a tray icon whose picture and tooltip the application also changes. A
 * new text leads to apply(), which first takes over an icon or tooltip it did not set itself as
 * the base, then composes the badge from that base, so badges do not pile up. The composing
 * functions are static and work from their arguments alone.
 */
#include "traybadge.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QSystemTrayIcon>

TrayBadge::TrayBadge(QSystemTrayIcon *tray, QObject *parent)
    : QObject(parent)
    , m_tray(tray)
{
}

void TrayBadge::setBadgeLabelText(const QString &text)
{
    // Counts are reported on every message; redrawing the icon for the same
    // number would only cost time.
    if (text == m_text)
        return;
    m_text = text;
    apply();
}

void TrayBadge::requestAttention(QWidget *window)
{
    if (window)
        QApplication::alert(window);
}

QIcon TrayBadge::badgedIcon(const QIcon &base, const QString &text)
{
    if (text.isEmpty() || base.isNull())
        return base;
    const int side = 64;
    QPixmap pixmap = base.pixmap(side, side);
    if (pixmap.isNull())
        return base;
    // QIcon may hand out a smaller pixmap than asked for, while the badge is laid out for a side
    // of 64.
    pixmap = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setBold(true);
    // Three characters or more get the smaller font: "99+" is drawn at 22 pixels, "12" at 28.
    font.setPixelSize(text.size() > 2 ? 22 : 28);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 2;
    // At least as wide as high, so short text sits in a circle and longer text stretches it
    // leftwards.
    const int width = qMax(height, metrics.horizontalAdvance(text) + 12);
    const QRect badge(side - width, 0, width, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(243, 106, 9));
    painter.drawRoundedRect(badge, height / 2.0, height / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
    painter.end();
    return QIcon(pixmap);
}

QString TrayBadge::badgedToolTip(const QString &base, const QString &text)
{
    if (text.isEmpty())
        return base;
    const QString line = tr("Unread messages: %1").arg(text);
    return base.isEmpty() ? line : base + QLatin1Char('\n') + line;
}

void TrayBadge::apply()
{
    if (!m_tray)
        return;
    // A key other than the one recorded after the last setIcon() means the application changed the
    // icon; the badged icon itself must not become the base.
    if (m_tray->icon().cacheKey() != m_shownIconKey)
        m_baseIcon = m_tray->icon();
    if (m_tray->toolTip() != m_shownToolTip)
        m_baseToolTip = m_tray->toolTip();

    const QIcon icon = badgedIcon(m_baseIcon, m_text);
    m_tray->setIcon(icon);
    m_shownIconKey = m_tray->icon().cacheKey();
    m_shownToolTip = badgedToolTip(m_baseToolTip, m_text);
    m_tray->setToolTip(m_shownToolTip);
}
