#ifndef VERIFYCHATDIALOG_H
#define VERIFYCHATDIALOG_H

#include "Chat/basechatwidget.h"
#include "Chat/pagedcolumn.h"
#include "Chat/Engine/verificationstore.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class CommonSocket;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One verification entry: a friend request with Accept, Ignore and Reject
// until it is answered, then its outcome; or the notice that a peer
// rejected the user's own request, with the reason. Entries of a group
// verification page are shown read-only.
class VerifyBox : public QWidget
{
    Q_OBJECT

public:
    VerifyBox(const QString &pageId, const QString &peerId, const QString &peerName, const QString &msgId,
              const QString &groupId, const QString &text, const QDateTime &time, int state, bool sender,
              ChatManager &engine, QWidget *parent = nullptr);
    ~VerifyBox() override;

    static constexpr int Width = 400;

    // The outcome of an answer the server confirmed or another device gave.
    void updateState(int state);
    // The requester's department as the organisation knows it now; kept
    // while the organisation does not know it (yet).
    void showDepartment();
    // The server refused an answer: it may be given again.
    void answerRefused();

    VerificationStore::Entry entry() const;
    const QString &msgId() const { return m_msgId; }
    int state() const { return m_state; }
    // An answer was sent and its confirmation has not come yet.
    bool isAnswerPending() const { return m_pending; }
    QToolButton *acceptButton() const { return m_accept; }
    QToolButton *ignoreButton() const { return m_ignore; }
    QLabel *mainLabel() const { return m_mainLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    // The requester's department; null on a rejection notice.
    QLabel *departmentLabel() const { return m_departmentLabel; }
    // The outcome shown in place of the buttons; null while they are shown.
    QLabel *outcomeLabel() const { return m_outcome; }

    static QString stateText(int state);

public slots:
    void onAccept();
    void onIgnore();
    void onReject();
    void onLinkActivated(QString link);

private:
    void sendAnswer(bool accept, const QString &categoryId, const QString &reason);
    void setPending(bool pending);
    // Replaces the buttons by the outcome's text.
    void showOutcome(int state);
    void lowerUnread() const;

    CommonSocket *socket() const;

    ChatManager *m_engine;
    int m_state = 0;
    bool m_sender = false;
    bool m_readOnly = false;
    bool m_pending = false;
    QString m_peerId;
    QString m_msgId;
    QString m_groupId;
    QString m_peerName;
    QString m_pageId;
    QString m_text;
    QDateTime m_time;
    QLabel *m_avatar = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_mainLabel = nullptr;
    QLabel *m_departmentLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_outcome = nullptr;
    QToolButton *m_accept = nullptr;
    QToolButton *m_ignore = nullptr;
    QHBoxLayout *m_answerRow = nullptr;
};

// The verification page of one type ("Verify#0" friends, "Verify#1"
// groups): its entries newest first, ten at a time; older ones load when
// the wheel turns down at the end. Bringing it to the front marks the
// rejection notices seen.
class VerifyChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    using Entry = VerificationStore::Entry;

    static constexpr int EntryRows = 10;
    // The wheel loads more within this distance of the scroll bar's end.
    static constexpr int LoadMoreMargin = 30;
    // Between two showings of arrivals: a flood costs a page rebuild per
    // pause, not per turn of the event loop.
    static constexpr int ArrivalPauseMsecs = 250;

    VerifyChatDialog(QString verifyId, ChatManager &engine, QWidget *parent = nullptr);
    ~VerifyChatDialog() override;

    void loadLog();
    void loadMore() override;
    // A new entry goes on top, with the others of its turn of the event
    // loop; once more than a page of them came since the page was read, it
    // shows the newest page afresh, so a burst never builds an entry each.
    // While they keep coming the page changes at most once a pause, however
    // few a turn of a slow machine brings.
    void addBox(const QString &userId, const QString &userName, const QString &msgId, const QString &groupId,
                const QString &content, const QDateTime &time, int state, bool ownRequest);
    // An id the page does not show changes nothing.
    void updateState(const QString &msgId, int state);
    // The server refused an answer without naming it: every waiting one may
    // be given again.
    void answerRefused();

    void cleanUnread() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The entries in display order.
    QList<Entry> entries() const;
    QList<VerifyBox *> boxes() const;
    int verifyType() const { return m_type; }
    bool hasMore() const { return m_paging.hasMore(); }
    QScrollArea *scrollArea() const { return m_paging.scrollArea(); }

    // Entries given to addBox and not shown yet.
    int pendingArrivals() const { return m_arrivals.size(); }

private:
    void load(int index);
    VerifyBox *makeBox(const Entry &entry);
    void showArrivals();
    void showDepartments();

    int m_type = 0;
    PagedColumn m_paging;
    QList<Entry> m_arrivals;
    QTimer m_arrivalTimer;
    QTimer m_arrivalPause;
    // Entries put on top since the newest page was read.
    int m_arrivedOnTop = 0;
};

#endif // VERIFYCHATDIALOG_H
