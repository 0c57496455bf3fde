#ifndef VERIFICATIONEVENTS_H
#define VERIFICATIONEVENTS_H

#include <QDateTime>
#include <QString>

// Verification requests and answers, for the verification page.
class VerificationEvents
{
public:
    virtual ~VerificationEvents() = default;

    virtual void verificationArrived(const QString &pageId, const QString &userId, const QString &userName,
                                     const QString &msgId, const QString &groupId, const QString &content,
                                     const QDateTime &time, int state, bool ownRequest) = 0;
    virtual void verificationChanged(const QString &pageId, const QString &msgId, int state) = 0;
    // The server refused an answer of the user's (508) without naming it.
    virtual void verificationRefused(const QString &pageId) { Q_UNUSED(pageId) }
};

#endif // VERIFICATIONEVENTS_H
