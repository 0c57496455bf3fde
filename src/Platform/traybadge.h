#ifndef TRAYBADGE_H
#define TRAYBADGE_H

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;
class QWidget;

// The unread badge of a desktop without a dock: the badge text goes into the
// tray icon's tooltip and is drawn over the tray icon. The presence icon and
// tooltip the application sets stay the base the badge is drawn on.
class TrayBadge : public QObject
{
    Q_OBJECT

public:
    explicit TrayBadge(QSystemTrayIcon *tray, QObject *parent = nullptr);

    // The empty text removes the badge.
    void setBadgeLabelText(const QString &text);
    QString badgeLabelText() const { return m_text; }

    // The window manager's urgency hint on the window.
    static void requestAttention(QWidget *window);

    // The icon with the text in a badge at its top right corner.
    static QIcon badgedIcon(const QIcon &base, const QString &text);
    static QString badgedToolTip(const QString &base, const QString &text);

public slots:
    // Draws the badge again over whatever the application set since; the
    // owner calls it after each new presence icon.
    void apply();

private:
    QPointer<QSystemTrayIcon> m_tray;
    QString m_text;
    QIcon m_baseIcon;
    qint64 m_shownIconKey = 0;
    QString m_baseToolTip;
    QString m_shownToolTip;
};

#endif // TRAYBADGE_H
