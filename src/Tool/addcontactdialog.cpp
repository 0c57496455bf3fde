#include "addcontactdialog.h"

#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "velapplication.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AddContactDialog::AddContactDialog(const QString &userId, const QString &categoryId,
                                   bool showRequestText, QWidget *parent)
    : QDialog(parent)
    , m_categoryId(categoryId)
{
    setWindowTitle(tr("Add contact"));

    QString ownName;
    if (VelApplication *app = VelApplication::instance()) {
        ownName = app->loginValues().displayName;
        if (DataManager *data = app->dataManager())
            m_userName = data->getPersonData(userId)->name();
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(m_userName, this));
    m_requestText = new QLineEdit(tr("I'm %1").arg(ownName), this);
    m_requestText->setVisible(showRequestText);
    layout->addWidget(m_requestText);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

AddContactDialog::~AddContactDialog() = default;

QString AddContactDialog::getGroupId() const
{
    return m_categoryId;
}

QString AddContactDialog::getText() const
{
    return m_requestText->text();
}
