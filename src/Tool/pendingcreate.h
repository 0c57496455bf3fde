#ifndef PENDINGCREATE_H
#define PENDINGCREATE_H

#include <QObject>
#include <QPointer>

class DataManager;
class Packet;
class QDialog;
class QWidget;

// The one create request of a create dialog: OK stays off while it waits,
// so a double click makes one group, and only the answer to this request
// counts, never another dialog's or window's.
class PendingCreate : public QObject
{
    Q_OBJECT

public:
    // discussion: answers come through the discussion signal. A creation
    // accepts the dialog, a refusal is told in a box over it.
    PendingCreate(DataManager &directory, bool discussion, QWidget *okButton, QDialog *dialog);

    bool isPending() const { return m_request; }
    // The request just sent; its answer ends the wait. Only compared, never
    // read: the socket owns it.
    void start(const Packet *request);

signals:
    void created();
    void refused(const QString &error);

private:
    void onFinished(const Packet *request, bool created, const QString &error);
    void onRequestFailed(Packet *request);
    void finish();

    QPointer<QWidget> m_okButton;
    const Packet *m_request = nullptr;
};

#endif // PENDINGCREATE_H
