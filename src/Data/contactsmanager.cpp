#include "contactsmanager.h"

#include "boundedxml.h"
#include "contactsdep.h"
#include "contactsmodel.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "persondata.h"
#include "personnode.h"
#include "Network/fieldbounds.h"

#include <QDomDocument>

ContactsManager::ContactsManager(DataManager *directory)
    : QObject()
    , m_directory(directory)
{
    m_model = std::make_unique<ContactsModel>(directory);
    m_root = m_model->rootCategory();
}

ContactsManager::~ContactsManager()
{
    m_users.clear();
    m_categories.clear();
    m_defaultCategory = nullptr;
    m_root = nullptr;
}

QString ContactsManager::folderName(const QString &id) const
{
    const ContactsDep *category = m_categories.value(id, nullptr);
    return category ? category->name() : QString();
}

QStringList ContactsManager::members(const QString &id) const
{
    QStringList ids;
    if (const ContactsDep *category = m_categories.value(id, nullptr)) {
        for (const BaseNode *node : category->persons())
            ids.append(static_cast<const PersonNode *>(node)->id());
    }
    return ids;
}

void ContactsManager::createDefaultCategory(bool announce)
{
    auto *category = new ContactsDep(tr("Default Group"), QString(), m_model.get());
    if (announce)
        m_model->insertDepartment(category, 0);
    else
        m_root->insertDepartment(category, 0);
    m_categories.insert(QString(), category);
    m_defaultCategory = category;
}

void ContactsManager::populate(const QByteArray &body)
{
    QDomDocument document;
    BoundedXml::setContent(document, body, lcData());
    const QDomElement list = document.firstChildElement(QStringLiteral("l"));

    m_model->velBeginResetModel();
    m_users.clear();
    m_categories.clear();
    m_defaultCategory = nullptr;
    m_root->clear();

    QStringList watchList;
    for (QDomElement child = list.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("g")) {
            createFriendGroupItem(FieldBounds::line(child.attribute(QStringLiteral("s2")), FieldBounds::Name),
                                  child.attribute(QStringLiteral("s1")));
        } else if (child.tagName() == QLatin1String("u")) {
            addUserItem(child.attribute(QStringLiteral("s3")), child.attribute(QStringLiteral("s1")),
                        child.attribute(QStringLiteral("s2")), watchList);
        }
    }
    if (!m_defaultCategory)
        createDefaultCategory(false);
    m_model->velEndResetModel();

    if (!watchList.isEmpty())
        m_directory->addOnlineCheck(watchList);
}

void ContactsManager::createFriendGroupItem(const QString &name, const QString &id)
{
    auto *category = new ContactsDep(name, id, m_model.get());
    m_root->addDepartment(category);
    m_categories.insert(id, category);
}

void ContactsManager::addUserItem(const QString &categoryId, const QString &userId, const QString &unused,
                                  QStringList &watchList)
{
    Q_UNUSED(unused)
    if (categoryId.isEmpty() && !m_defaultCategory)
        createDefaultCategory(false);
    ContactsDep *category = m_categories.value(categoryId, nullptr);
    if (!category)
        return;
    auto *node = new PersonNode(userId, m_model.get());
    category->addPerson(node);
    PersonData *record = node->personData();
    if (!record->isOnlineQueued()) {
        watchList.append(userId);
        record->setOnlineQueued(true);
    }
    m_users.insert(userId, node);
}

void ContactsManager::createGroup(const QString &name, const QString &id)
{
    auto *category = new ContactsDep(name, id, m_model.get());
    m_model->addDepartment(category);
    m_categories.insert(id, category);
    emit sgnGroupAdded(name, id);
}

void ContactsManager::renameGroup(const QString &name, const QString &id)
{
    ContactsDep *category = m_categories.value(id, nullptr);
    if (!category)
        return;
    category->setName(name);
    m_model->updateData(category, {Qt::DecorationRole});
    emit sgnRenameGroup(name, id);
}

void ContactsManager::removeGroup(const QString &id)
{
    ContactsDep *category = m_categories.value(id, nullptr);
    if (!category || m_root->indexOfDepartment(category) < 0)
        return;
    if (!id.isEmpty()) {
        const QVector<BaseNode *> contacts = category->persons();
        for (BaseNode *node : contacts)
            addUser(QString(), static_cast<PersonNode *>(node)->id());
    }
    // The contacts still in it go with it; the user map must not keep them.
    for (BaseNode *node : category->persons())
        forgetNode(static_cast<PersonNode *>(node), category);
    // Making the default category may have moved the row.
    m_model->removeDepartment(m_root->indexOfDepartment(category));
    m_categories.remove(id);
    if (category == m_defaultCategory)
        m_defaultCategory = nullptr;
    emit sgnGroupDelete(id);
}

void ContactsManager::addUser(const QString &categoryId, const QString &userId, const QString &unused)
{
    Q_UNUSED(unused)
    if (categoryId.isEmpty() && !m_defaultCategory)
        createDefaultCategory(true);
    ContactsDep *category = m_categories.value(categoryId, nullptr);
    if (!category)
        return;
    auto *node = new PersonNode(userId, m_model.get());
    PersonData *record = node->personData();
    record->setOnlineQueued(true);
    emit record->contactChange(true);
    m_model->addPerson(node, category);
    m_users.insert(userId, node);
}

void ContactsManager::removeUser(const QString &categoryId, const QString &userId)
{
    ContactsDep *category = m_categories.value(categoryId, nullptr);
    if (!category)
        return;
    for (int i = 0; i < category->personCount(); ++i) {
        auto *node = static_cast<PersonNode *>(category->persons().at(i));
        if (node->id() != userId)
            continue;
        emit node->personData()->contactChange(false);
        forgetNode(node);
        m_model->removePerson(i, category);
        return;
    }
}

void ContactsManager::placeUser(const QString &categoryId, const QString &userId)
{
    if (categoryId.isEmpty() && !m_defaultCategory)
        createDefaultCategory(true);
    ContactsDep *target = m_categories.value(categoryId, nullptr);
    if (!target)
        return;
    bool filed = false;
    const QVector<DepNode *> categories = m_root->departments();
    for (DepNode *category : categories) {
        for (int row = category->personCount() - 1; row >= 0; --row) {
            auto *node = static_cast<PersonNode *>(category->persons().at(row));
            if (node->id() != userId)
                continue;
            if (category == target && !filed) {
                filed = true;
                continue;
            }
            // Still a contact: no change of that is told.
            forgetNode(node);
            m_model->removePerson(row, category);
        }
    }
    if (!filed)
        addUser(categoryId, userId);
}

void ContactsManager::removeUser(const QString &userId)
{
    PersonNode *node = m_users.value(userId, nullptr);
    DepNode *category = node ? node->parent() : nullptr;
    if (!category)
        return;
    const int row = category->indexOfPerson(node);
    if (row < 0)
        return;
    emit node->personData()->contactChange(false);
    forgetNode(node);
    m_model->removePerson(row, category);
}

void ContactsManager::forgetNode(PersonNode *node, const DepNode *dying)
{
    const auto it = m_users.find(node->id());
    if (it == m_users.end() || it.value() != node)
        return;
    // The newest other node of the user: last category first, last row first.
    const QVector<DepNode *> &categories = m_root->departments();
    for (int c = categories.size() - 1; c >= 0; --c) {
        if (categories.at(c) == dying)
            continue;
        const QVector<BaseNode *> &contacts = categories.at(c)->persons();
        for (int r = contacts.size() - 1; r >= 0; --r) {
            auto *other = static_cast<PersonNode *>(contacts.at(r));
            if (other != node && other->id() == node->id()) {
                it.value() = other;
                return;
            }
        }
    }
    m_users.erase(it);
}

int ContactsManager::getContactDepPersonNum(const QString &id) const
{
    const ContactsDep *category = m_categories.value(id, nullptr);
    return category ? category->personCount() : 0;
}
