#ifndef CREATEDISCUSSIONDIALOG_H
#define CREATEDISCUSSIONDIALOG_H

#include "addmemberdlg.h"

#include <QPointer>

class DataManager;
class PendingCreate;

// The discussion-creation window: the member picker; the discussion is
// named after its members. OK sends the creation request and waits for its
// answer: created closes the window, a refusal is shown and OK works again.
class CreateDiscussionDialog : public addMemberDlg
{
    Q_OBJECT

public:
    CreateDiscussionDialog(int limit, int count, const QStringList &fixedKeys, DataManager &people,
                           QDialog *parent = nullptr);
    ~CreateDiscussionDialog() override;

    static QPointer<CreateDiscussionDialog> m_dialog;

public slots:
    void onAccept();

private:
    PendingCreate *m_pending = nullptr;
};

#endif // CREATEDISCUSSIONDIALOG_H
