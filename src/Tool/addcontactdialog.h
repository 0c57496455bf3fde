#ifndef ADDCONTACTDIALOG_H
#define ADDCONTACTDIALOG_H

#include <QDialog>

class ContactsManager;
class CommonSocket;
class PersonDirectory;
struct LoginValues;
class QComboBox;
class QLabel;
class QTextEdit;

// Asks into which contact category another user goes and, for an
// invitation, the short request text that travels with it. Sends nothing
// itself: the caller reads getGroupId(), getText() and userName() once it
// was accepted. Follows the categories created, renamed and deleted while
// it is open.
class AddContactDialog : public QDialog
{
    Q_OBJECT

public:
    // The person comes from people, the categories from contacts; a new
    // category is asked for on socket, the request signed with login's name.
    AddContactDialog(const QString &userId, const QString &categoryId, bool showRequestText, PersonDirectory &people,
                     ContactsManager &contacts, CommonSocket &socket, const LoginValues &login,
                     QWidget *parent = nullptr);
    ~AddContactDialog() override;

    static constexpr int MaxRequestChars = 50;

    // The chosen category's id; empty without categories.
    QString getGroupId() const;
    QString getText() const;
    // The user's name as the dialog shows it.
    QString userName() const { return m_userName; }

    QTextEdit *requestEdit() const { return m_requestText; }
    QComboBox *categoryCombo() const { return m_categories; }

public slots:
    void onTextChange();
    void onAddGroup();
    void onGroupAdded(QString name, QString id);
    void onRenameGroup(QString name, QString id);
    void onGroupDelete(QString id);

private:
    bool m_rewriting = false;
    QString m_userId;
    QString m_categoryId;
    QString m_userName;
    ContactsManager &m_contacts;
    CommonSocket &m_socket;
    QTextEdit *m_requestText = nullptr;
    QComboBox *m_categories = nullptr;
};

#endif // ADDCONTACTDIALOG_H
