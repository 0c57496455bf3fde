#ifndef BASECHATWIDGET_H
#define BASECHATWIDGET_H

#include <QFrame>
#include <QString>

// A chat page of the conversations tab: one conversation of a kind and id.
class BaseChatWidget : public QFrame
{
    Q_OBJECT

public:
    enum ChatType { Person = 0, Group = 1, Bulk = 2, Board = 3, Verify = 4 };

    BaseChatWidget(BaseChatWidget::ChatType type, QString chatId, QWidget *parent = nullptr);
    ~BaseChatWidget() override;

    BaseChatWidget::ChatType chatType() const { return m_chatType; }
    const QString &chatId() const { return m_chatId; }

    // Marks the page's unread messages read.
    virtual void cleanUnread();
    virtual void setInputFocus();

signals:
    // The page asks to be closed.
    void sgnCLose();

protected:
    BaseChatWidget::ChatType m_chatType;
    QString m_chatId;
};

#endif // BASECHATWIDGET_H
