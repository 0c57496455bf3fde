#ifndef BOARDCHATWIDGET_H
#define BOARDCHATWIDGET_H

#include "Chat/basechatwidget.h"
#include "Chat/pagedcolumn.h"
#include "Tool/elidinglabel.h"

#include <QDateTime>
#include <QFrame>
#include <QUrl>

#include <functional>

class ChatManager;
class NoticeStore;
class WebApplicationService;
struct LoginValues;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One application notice on its board: title, read state, the start of the
// description, sender and date, and "browse", which opens the notice's link
// with a fresh web token.
class BoardItem : public QFrame
{
    Q_OBJECT

public:
    // The children of a notice's root element that a card reads.
    struct Notice
    {
        QString title;
        QString icon;
        QString desc;
        QString url;
    };
    // Each field cut to its bound, a longer link dropped; empty fields for a
    // text that is not well-formed.
    static Notice parseNotice(const QString &noticeXml);

    static constexpr int Width = 400;
    static constexpr int DescriptionChars = 150;
    // A stored notice longer than this shows empty: arrivals are stored cut
    // far below it.
    static constexpr int MaxNoticeChars = 64 * 1024;

    // The engine keeps the notices and knows the sender and the web server.
    BoardItem(const QString &boardId, const QString &msgId, const QString &subject, const QString &noticeXml,
              const QString &senderId, const QDateTime &sendTime, bool read, ChatManager &engine,
              QWidget *parent = nullptr);
    ~BoardItem() override;

    // Where a notice's address goes; by default the shared notice window.
    // Tests set one so no web page opens.
    using Opener = std::function<void(const QUrl &url)>;
    static void setOpener(Opener opener);
    // The link with its placeholders filled from the login; invalid unless
    // http or https, or without a login. The user's values (site id, id,
    // name, web token) go only to the scheme, host and port of the web
    // server, or of the application's own address template (appAddress);
    // any other link gets them empty.
    static QUrl noticeAddress(const QString &link, const LoginValues *login,
                              const QString &appAddress = QString());

    bool isRead() const { return m_read; }
    const QString &msgId() const { return m_msgId; }
    const QString &link() const { return m_link; }
    ElidingLabel *titleLabel() const { return m_title; }
    QLabel *stateLabel() const { return m_state; }
    QLabel *descriptionLabel() const { return m_description; }
    QLabel *senderLabel() const { return m_sender; }
    QPushButton *browseButton() const { return m_browse; }

    // Turns the card read without writing the row or moving the count: the
    // page that marked its rows moves the count by what it changed.
    void showRead();

public slots:
    void openLink();
    void onTokenReady();
    // writeRow: the table row is marked read too.
    void setReaded(bool writeRow);
    void setReaded();

signals:
    void sgnReaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void lowerUnread(int by) const;
    NoticeStore *noticeStore() const;
    WebApplicationService *webApplications() const;

    ChatManager *m_engine;
    bool m_read = false;
    QString m_boardId;
    QString m_senderId;
    QString m_msgId;
    QString m_link;
    QString m_icon;
    ElidingLabel *m_title = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_sender = nullptr;
    QPushButton *m_browse = nullptr;
};

// The notice board of one web application: its notices as cards, newest
// first, ten at a time; older ones load when the wheel turns down at the
// end. Showing the page changes no unread count.
class BoardChatWidget : public BaseChatWidget
{
    Q_OBJECT

public:
    static constexpr int NoticeRows = 10;
    // The wheel loads more within this distance of the scroll bar's end.
    static constexpr int LoadMoreMargin = 30;

    BoardChatWidget(QString appId, ChatManager &engine, QWidget *parent = nullptr);
    ~BoardChatWidget() override;

    void loadLog();
    void loadMore() override;
    // A notice that arrived while the page is open goes on top; subject is
    // not shown, state 1 is unread. The notices of one turn of the event
    // loop are shown together, in the order they came; more than a page of
    // them shows the newest page afresh.
    void addBoard(const QDateTime &time, const QString &msgId, QString subject, const QString &noticeXml,
                  const QString &senderId, int state);
    // Shows the notices that arrived; runs by itself a turn after they came.
    void showArrived();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The cards in display order.
    QList<BoardItem *> items() const;
    bool hasMore() const { return m_paging.hasMore(); }
    QScrollArea *scrollArea() const { return m_paging.scrollArea(); }

    // Where the notices are kept; null without a chat engine.
    NoticeStore *noticeStore() const;

public slots:
    // Marks every notice of the board read.
    void setReaded();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Rows after the last one loaded, inserted from index on.
    void load(int index);

    struct Arrived
    {
        QDateTime time;
        QString msgId;
        QString noticeXml;
        QString senderId;
        bool read = false;
    };

    PagedColumn m_paging;
    // Of this turn, in the order they came; at most a page is kept, past
    // that the page reloads from the table.
    QList<Arrived> m_arrived;
    int m_arrivedCount = 0;
};

#endif // BOARDCHATWIDGET_H
