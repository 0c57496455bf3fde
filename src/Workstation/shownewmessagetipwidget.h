#ifndef SHOWNEWMESSAGETIPWIDGET_H
#define SHOWNEWMESSAGETIPWIDGET_H

#include "Data/basenode.h"
#include "Tool/qbasedialog.h"

#include <QPixmap>
#include <QString>

class PanelHost;
class QLabel;

// The one new-message toast at the top right of the primary screen. A
// further message refreshes it in place; a click brings the main panel back
// and opens the conversation.
class ShowNewMessageTipWidget : public QBaseDialog
{
    Q_OBJECT

public:
    // Sits over the host's main panel and opens the conversation there when clicked.
    ShowNewMessageTipWidget(PanelHost &host, BaseNode::Type type, const QString &id, const QPixmap &picture,
                            const QString &title, const QString &text);
    ~ShowNewMessageTipWidget() override;

    // The toast on screen, or null.
    static ShowNewMessageTipWidget *m_showW;

    // Refreshes the toast on screen or makes one, then shows it. msgId names
    // the message the text tells of, when there is one.
    static void showNewMessageTip(PanelHost &host, BaseNode::Type type, const QString &id, const QPixmap &picture,
                                  const QString &title, const QString &text, const QString &msgId = QString());
    static void destroy();
    // A toast still telling of that message shows the conversation's notice
    // in its place, as the conversation and its list entry do.
    static void messageWithdrawn(BaseNode::Type type, const QString &id, const QString &msgId,
                                 const QString &notice);

    void setInfo(BaseNode::Type type, const QString &id, const QPixmap &picture, const QString &title,
                 const QString &text);

    BaseNode::Type conversationType() const { return m_type; }
    QString conversationId() const { return m_id; }
    QString messageId() const { return m_msgId; }
    QString titleText() const;
    QString bodyText() const;

public slots:
    void updateRect();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void fill(const QPixmap &picture, const QString &title, const QString &text);
    void followPanel(bool on);
    void setMessageId(const QString &msgId) { m_msgId = msgId; }
    void withdraw(BaseNode::Type type, const QString &id, const QString &msgId, const QString &notice);
    // Once its conversation has nothing unread the toast has nothing to say.
    void closeWhenRead();
    void describe();

    PanelHost &m_host;

    QLabel *m_picture = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    BaseNode::Type m_type;
    QString m_id;
    QString m_msgId;
};

#endif // SHOWNEWMESSAGETIPWIDGET_H
