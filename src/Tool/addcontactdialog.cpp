/*
 * Builds a dialog with the person's picture, name and department on the left and the request text
 * and category choice on the right, then keeps that choice in step with the contacts while it is
 * open. Categories sit in the combo box with their id as item data, and the handlers for added,
 * renamed and deleted ones find their entry by that id. Creating a category goes out through the
 * socket and comes back as an added one. Accepting sends nothing; the result is read through the
 * getters.
 */
#include "addcontactdialog.h"

#include "Data/contactsdep.h"
#include "Data/contactsmanager.h"
#include "Data/contactsmodel.h"
#include "Data/persondirectory.h"
#include "Data/persondata.h"
#include "Network/commonsocket.h"
#include "Network/loginvalues.h"
#include "Tool/comboboxaccessible.h"
#include "Tool/gettextdialog.h"
#include "Tool/plaineditaccessible.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

namespace {

constexpr int AvatarSide = 80;

} // namespace

AddContactDialog::AddContactDialog(const QString &userId, const QString &categoryId, bool showRequestText,
                                   PersonDirectory &people, ContactsManager &contacts, CommonSocket &socket,
                                   const LoginValues &login, QWidget *parent)
    : QDialog(parent)
    , m_userId(userId)
    , m_categoryId(categoryId)
    , m_contacts(contacts)
    , m_socket(socket)
{
    setWindowTitle(tr("Add contact"));

    auto *left = new QFrame(this);
    left->setFixedWidth(120);
    left->setFrameShape(QFrame::NoFrame);
    left->setStyleSheet(QStringLiteral(".QFrame{background-color:#EBEEF4}"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 20, 0, 0);
    auto *avatar = new QLabel(left);
    avatar->setFixedSize(AvatarSide, AvatarSide);
    avatar->setScaledContents(true);
    auto *name = new QLabel(left);
    auto *department = new QLabel(left);
    for (QLabel *label : {name, department}) {
        label->setAlignment(Qt::AlignCenter);
        // Names come from the directory, which other users fill.
        label->setTextFormat(Qt::PlainText);
    }
    leftLayout->addWidget(avatar, 0, Qt::AlignHCenter);
    leftLayout->addWidget(name);
    leftLayout->addWidget(department);
    leftLayout->addStretch();

    PersonData *person = people.getPersonData(userId);
    // The picture is scaled to device pixels to stay sharp: at a ratio of 1.5 the side is 120,
    // which the label's scaled contents fit into its 80.
    const int side = qRound(AvatarSide * devicePixelRatioF());
    avatar->setPixmap(QPixmap::fromImage(
        person->getBigImage().scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_userName = person->name();
    department->setText(people.getOrgName(userId));
    const QString ownName = login.displayName;
    name->setText(m_userName);

    auto *right = new QFrame(this);
    right->setFrameShape(QFrame::NoFrame);
    right->setStyleSheet(QStringLiteral(".QFrame{background-color:white}"));
    auto *rightLayout = new QVBoxLayout(right);
    m_requestText = new QTextEdit(right);
    guardTextOffsets(m_requestText);
    // Pasted formatting is dropped, as getText() returns plain text alone.
    m_requestText->setAcceptRichText(false);
    m_requestText->setPlainText(tr("I'm %1").arg(ownName));
    m_requestText->setFixedHeight(60);
    // A hidden field still holds the default text, so getText() returns it even when no request
    // was shown.
    m_requestText->setVisible(showRequestText);
    connect(m_requestText, &QTextEdit::textChanged, this, &AddContactDialog::onTextChange);
    rightLayout->addWidget(m_requestText);
    auto *categoryLabel = new QLabel(tr("Select the group to add"), right);
    rightLayout->addWidget(categoryLabel);
    auto *categoryRow = new QHBoxLayout;
    m_categories = new QComboBox(right);
    categoryLabel->setBuddy(m_categories);
    nameComboBox(m_categories);
    m_categories->setMinimumWidth(120);
    auto *create = new QPushButton(tr("Create a category"), right);
    create->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;background:none;border-radius:5px;min-height:16px;padding:2 0px;color:blue}"
        "QPushButton:hover{background:#91DCE9}QPushButton:pressed{background:#00A6E3}"));
    connect(create, &QPushButton::released, this, &AddContactDialog::onAddGroup);
    categoryRow->addWidget(m_categories);
    categoryRow->addWidget(create);
    categoryRow->addStretch();
    rightLayout->addLayout(categoryRow);
    rightLayout->addStretch();
    rightLayout->addSpacing(20);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto *add = new QPushButton(tr("Add"), right);
    auto *cancel = new QPushButton(tr("Cancel"), right);
    connect(add, &QPushButton::released, this, &QDialog::accept);
    connect(cancel, &QPushButton::released, this, &QDialog::reject);
    buttonRow->addWidget(add);
    buttonRow->addWidget(cancel);
    rightLayout->addLayout(buttonRow);

    connect(&m_contacts, &ContactsManager::sgnGroupAdded, this, &AddContactDialog::onGroupAdded);
    connect(&m_contacts, &ContactsManager::sgnGroupDelete, this, &AddContactDialog::onGroupDelete);
    connect(&m_contacts, &ContactsManager::sgnRenameGroup, this, &AddContactDialog::onRenameGroup);
    const QMap<QString, ContactsDep *> &categories = m_contacts.categoryMap();
    // The map runs in key order, so the entries are not sorted by name. If no id equals
    // categoryId, the first entry stays selected, as a combo box selects the first item it is
    // given.
    for (auto it = categories.constBegin(); it != categories.constEnd(); ++it) {
        m_categories->addItem(it.value()->name(), it.value()->id());
        if (it.value()->id() == categoryId)
            m_categories->setCurrentIndex(m_categories->count() - 1);
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left);
    layout->addWidget(right);
    // Comes last so that the size hint takes in the filled combo box and all the labels.
    setFixedSize(sizeHint());
}

AddContactDialog::~AddContactDialog() = default;

QString AddContactDialog::getGroupId() const
{
    // The index is -1 when the combo box is empty, for instance after the last category was
    // deleted.
    return m_categories->currentIndex() < 0 ? QString() : m_categories->currentData().toString();
}

QString AddContactDialog::getText() const
{
    return m_requestText->toPlainText();
}

// Keeps the request within MaxRequestChars by cutting just before the cursor, where new text has
// ended up. Pasting 3 characters into a full field with the cursor then at 20 gives 53: the excess
// is 3, the cut starts at 17 and the cursor returns to 17.
void AddContactDialog::onTextChange()
{
    // setPlainText() below emits textChanged and would enter this slot again.
    if (m_rewriting)
        return;
    QString text = m_requestText->toPlainText();
    if (text.size() <= MaxRequestChars)
        return;
    // The characters just typed or pasted go, those around them stay put.
    const int excess = text.size() - MaxRequestChars;
    // With the cursor nearer the start than the excess is long, say at 2 with 5 too many, the cut
    // begins at 0.
    const int position = qMax(0, m_requestText->textCursor().position() - excess);
    text.remove(position, excess);
    m_rewriting = true;
    m_requestText->setPlainText(text);
    m_rewriting = false;
    // Replacing the text moved the cursor to the start, so it is put back where the cut was made.
    QTextCursor cursor = m_requestText->textCursor();
    cursor.setPosition(position);
    m_requestText->setTextCursor(cursor);
}

void AddContactDialog::onAddGroup()
{
    QStringList taken;
    // The existing names go along to the input dialog. Without a root category the list is empty
    // and the question is still asked.
    if (ContactsDep *root = m_contacts.model()->rootCategory()) {
        for (const DepNode *category : root->departments())
            taken << category->name();
    }
    // The new category reaches the combo when the server confirms it.
    GetTextDialog::ask(tr("Please enter a group name"), taken, QString(), nullptr, this, [this](const QString &name) {
        m_socket.addCreateGroupPacket(name);
    });
}

// The added category is selected at once, whatever was chosen before.
void AddContactDialog::onGroupAdded(QString name, QString id)
{
    m_categories->addItem(name, id);
    m_categories->setCurrentIndex(m_categories->count() - 1);
}

void AddContactDialog::onRenameGroup(QString name, QString id)
{
    // The id is searched, as the name is the very thing that changes. An unknown id gives -1 and
    // nothing happens.
    const int index = m_categories->findData(id);
    if (index >= 0)
        m_categories->setItemText(index, name);
}

// If the deleted category was the chosen one, the combo box moves to another entry by itself, so
// getGroupId() then returns that one's id.
void AddContactDialog::onGroupDelete(QString id)
{
    const int index = m_categories->findData(id);
    if (index >= 0)
        m_categories->removeItem(index);
}
