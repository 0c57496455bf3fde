#ifndef CREATEDISCUSSIONDIALOG_H
#define CREATEDISCUSSIONDIALOG_H

#include "addmemberdlg.h"

#include <QPointer>

// The discussion-creation window: the member picker; the discussion is
// named after its members. OK sends the creation request; the caller closes
// the window when the server confirms it.
class CreateDiscussionDialog : public addMemberDlg
{
    Q_OBJECT

public:
    CreateDiscussionDialog(int limit, int count, const QStringList &fixedKeys, QDialog *parent = nullptr);
    ~CreateDiscussionDialog() override;

    static QPointer<CreateDiscussionDialog> m_dialog;

public slots:
    void onAccept();
};

#endif // CREATEDISCUSSIONDIALOG_H
