#ifndef ADDCONTACTDIALOG_H
#define ADDCONTACTDIALOG_H

#include <QDialog>

class QLineEdit;

// Asks for a contact invitation to one user: the contact category and the
// request text. exec() returns 1 when the user accepts.
class AddContactDialog : public QDialog
{
    Q_OBJECT

public:
    AddContactDialog(const QString &userId, const QString &categoryId, bool showRequestText,
                     QWidget *parent = nullptr);
    ~AddContactDialog() override;

    QString getGroupId() const;
    QString getText() const;
    // The user's name as the dialog shows it.
    QString userName() const { return m_userName; }

private:
    QString m_categoryId;
    QString m_userName;
    QLineEdit *m_requestText = nullptr;
};

#endif // ADDCONTACTDIALOG_H
