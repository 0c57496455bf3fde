#ifndef CREATEGROUPDIALOG_H
#define CREATEGROUPDIALOG_H

#include "addmemberdlg.h"

#include <QPointer>

class QLineEdit;

// The group-creation window: the member picker with a name and a purpose.
// OK sends the creation request; the caller closes the window when the
// server confirms it.
class CreateGroupDialog : public addMemberDlg
{
    Q_OBJECT

public:
    CreateGroupDialog(int limit, int count, const QStringList &fixedKeys, QWidget *parent = nullptr);
    ~CreateGroupDialog() override;

    void setGroupName(const QString &name);
    void setPurpose(const QString &purpose);

    static QPointer<CreateGroupDialog> m_createGroupDialog;

public slots:
    void onAccept();

private:
    QLineEdit *m_purposeEdit = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QString m_picPath;
};

// "%1;%2" of the user id and name for each person the keys stand for
// ("Dep@" keys by their members), joined with "|"; ids and names also
// returned one by one.
QString createMemberEntries(const QStringList &keys, QStringList *ids = nullptr,
                            QStringList *names = nullptr);

#endif // CREATEGROUPDIALOG_H
