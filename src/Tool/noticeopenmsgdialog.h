#ifndef NOTICEOPENMSGDIALOG_H
#define NOTICEOPENMSGDIALOG_H

#include "Data/basenode.h"
#include "Tool/qbasedialog.h"

#include <QDateTime>
#include <QPointer>

class PersonDirectory;
class QLabel;
class QTimer;
class ToolHost;

// The toast that tells the user a colleague opened one of the user's
// messages: avatar, name, time of opening and subject, at the top right of
// the primary screen. One for the whole run, a child of the main panel; it
// closes 5 s after it was last shown.
class NoticeOpenMsgDialog : public QBaseDialog
{
    Q_OBJECT

public:
    // Avatars come from people.
    NoticeOpenMsgDialog(PersonDirectory &people, QWidget *parent);
    ~NoticeOpenMsgDialog() override;

    static constexpr int ShowMsecs = 5000;

    // Makes the toast on first use (under host's main panel), fills and
    // shows it.
    // `type` is the conversation's kind: person or bulk.
    static void showNoticeOpenMsgDialog(const ToolHost &host, BaseNode::Type type, const QString &userId,
                                        const QString &name, const QString &subject, QDateTime time);
    // Forgets the toast without deleting it.
    static void destory();

    void setInfo(BaseNode::Type type, const QString &userId, const QString &name, const QString &subject,
                 QDateTime time);

    QString text() const;
    QString timeText() const;
    QString subject() const;
    const QTimer *closeTimer() const { return m_closeTimer; }

    static QPointer<NoticeOpenMsgDialog> m_dialog;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PersonDirectory &m_people;
    QLabel *m_avatarLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_subjectLabel = nullptr;
    // Restarted by every display, so a second receipt shows its full time.
    QTimer *m_closeTimer = nullptr;
};

#endif // NOTICEOPENMSGDIALOG_H
