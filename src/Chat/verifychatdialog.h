#ifndef VERIFYCHATDIALOG_H
#define VERIFYCHATDIALOG_H

#include "Chat/basechatwidget.h"

#include <QDateTime>

// The verification chat page.
class VerifyChatDialog : public BaseChatWidget
{
    Q_OBJECT

public:
    // One request, or the rejection of one of the user's own.
    struct Entry
    {
        QString userId;
        QString userName;
        QString msgId;
        QString groupId;
        QString content;
        QDateTime time;
        int state = 0; // 0 new, 1 accepted, 2 ignored, 3 rejected
        bool ownRequest = false;
    };

    explicit VerifyChatDialog(QString verifyId, QWidget *parent = nullptr);
    ~VerifyChatDialog() override;

    // The newest entry comes first.
    void addBox(const QString &userId, const QString &userName, const QString &msgId, const QString &groupId,
                const QString &content, const QDateTime &time, int state, bool ownRequest);
    // An id the page does not show changes nothing.
    void updateState(const QString &msgId, int state);

    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

#endif // VERIFYCHATDIALOG_H
