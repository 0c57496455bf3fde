#ifndef FORWARDDIALOGS_H
#define FORWARDDIALOGS_H

#include <QString>
#include <QStringList>

#include <functional>

class FileSocketForChat;

// The dialogs a forward or a collect runs through.
class ForwardDialogs
{
public:
    virtual ~ForwardDialogs() = default;

    virtual void warn(const QString &message) = 0;
    virtual void collectResult(bool kept) = 0;
    // Asks whom to forward to; done gets the picked keys, none when closed.
    virtual void pickForwardTargets(const std::function<void(const QStringList &)> &done) = 0;
    virtual void showUploadProgress(FileSocketForChat *transfer) = 0;
};

#endif // FORWARDDIALOGS_H
