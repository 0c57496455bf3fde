#ifndef CHATATWIDGET_H
#define CHATATWIDGET_H

#include <QDateTime>
#include <QFrame>

class BaseToolButton;
class QLabel;

// A thin bar above a group's messages: a message that mentions the user
// (clickable, it leads to the message) or the pinned message.
class ChatAtWidget : public QFrame
{
    Q_OBJECT

public:
    enum Kind { Mention = 0, StickyTop = 1 };

    ChatAtWidget(const QString &text, const QString &msgId, const QDateTime &time, int kind,
                 QWidget *parent = nullptr);

    bool isStickyTop() const { return m_stickyTop; }
    const QDateTime &time() const { return m_time; }
    const QString &msgId() const { return m_msgId; }
    const QString &text() const { return m_text; }
    BaseToolButton *closeButton() const { return m_close; }

signals:
    void clicked();
    void sgnclose();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_label = nullptr;
    BaseToolButton *m_close = nullptr;
    bool m_pressed = false;
    bool m_stickyTop = false;
    QDateTime m_time;
    QString m_msgId;
    QString m_text;
};

#endif // CHATATWIDGET_H
