#include "boardchatwidget.h"

BoardChatWidget::BoardChatWidget(QString appId, QWidget *parent)
    : BaseChatWidget(BaseChatWidget::Board, std::move(appId), parent)
{
}

BoardChatWidget::~BoardChatWidget() = default;

void BoardChatWidget::addBoard(const QDateTime &time, const QString &msgId, QString text,
                               const QString &noticeXml, const QString &senderId, int state)
{
    Q_UNUSED(text)
    PageMessage notice;
    notice.msgId = msgId;
    notice.senderId = senderId;
    notice.time = time;
    notice.body = noticeXml;
    notice.state = state;
    m_notices.prepend(notice);
}
