#ifndef BOARDCHATWIDGET_H
#define BOARDCHATWIDGET_H

#include "Chat/basechatwidget.h"

// The application-notice chat page.
class BoardChatWidget : public BaseChatWidget
{
    Q_OBJECT

public:
    explicit BoardChatWidget(QString appId, QWidget *parent = nullptr);
    ~BoardChatWidget() override;
};

#endif // BOARDCHATWIDGET_H
