#ifndef BOARDCHATWIDGET_H
#define BOARDCHATWIDGET_H

#include "Chat/basechatwidget.h"
#include "Chat/pagemessage.h"

#include <QList>

// The application-notice chat page: the notices of one application, newest
// first.
class BoardChatWidget : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit BoardChatWidget(QString appId, QWidget *parent = nullptr);
    ~BoardChatWidget() override;

    // A new notice goes on top; text is not used, state 1 is unread.
    void addBoard(const QDateTime &time, const QString &msgId, QString text, const QString &noticeXml,
                  const QString &senderId, int state);

    const QList<PageMessage> &notices() const { return m_notices; }

private:
    QList<PageMessage> m_notices;
};

#endif // BOARDCHATWIDGET_H
