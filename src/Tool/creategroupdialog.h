#ifndef CREATEGROUPDIALOG_H
#define CREATEGROUPDIALOG_H

#include "addmemberdlg.h"
#include "memberentry.h"

#include <QPointer>

class DataManager;
class OrganizationManager;
class PersonDirectory;
class PendingCreate;
class QLineEdit;
class QPushButton;

// The group-creation window: the member picker with a name, a purpose and a
// picture. OK sends the creation request and waits for its answer: created
// closes the window, a refusal is shown and OK works again.
class CreateGroupDialog : public addMemberDlg
{
    Q_OBJECT

public:
    CreateGroupDialog(int limit, int count, const QStringList &fixedKeys, DataManager &people,
                      QWidget *parent = nullptr);
    ~CreateGroupDialog() override;

    void setGroupName(const QString &name);
    void setPurpose(const QString &purpose);
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QLineEdit *purposeEdit() const { return m_purposeEdit; }
    QPushButton *pictureButton() const { return m_picButton; }
    const QString &picturePath() const { return m_picPath; }

    static QPointer<CreateGroupDialog> m_createGroupDialog;

public slots:
    void onGroupPicClicked();
    void onAccept();

private:
    QLineEdit *m_purposeEdit = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QPushButton *m_picButton = nullptr;
    QString m_picPath;
    PendingCreate *m_pending = nullptr;
};

// "%1;%2" of the user id and name for each person the keys stand for
// ("Dep@" keys by their members with a record), joined with "|"; ids and
// names also returned one by one. Ids unfit for an entry are left out.
QString createMemberEntries(PersonDirectory &people, const OrganizationManager &organization, const QStringList &keys,
                            QStringList *ids = nullptr, QStringList *names = nullptr);

#endif // CREATEGROUPDIALOG_H
