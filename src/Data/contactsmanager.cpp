/*
 * Keeps a tree of categories and contacts in step with the server. A whole list goes through
 * populate to ContactListLoader, which reads the XML into ListedContact entries and hands them to
 * applyEntries in slices until listApplied closes the load. Single changes edit the model
 * directly, but while a list is loading heldForList stores them for listApplied to replay. The
 * model's tree holds the nodes; m_categories and m_users only point into it, so both must be
 * corrected whenever a node goes. One user may have several nodes, and forgetNode keeps m_users on
 * one that stays.
 */
#include "contactsmanager.h"

#include "contactsdep.h"
#include "contactsmodel.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "listreader.h"
#include "persondata.h"
#include "personnode.h"
#include "releaseapart.h"
#include "slicedloader.h"
#include "Network/fieldbounds.h"

ContactsManager::ContactsManager(DataManager *directory)
    : QObject()
    , m_directory(directory)
{
    m_model = std::make_unique<ContactsModel>(directory);
    // The root belongs to the model; this pointer is a shortcut that lasts as long as the model
    // does.
    m_root = m_model->rootCategory();
    m_listLoader = std::make_unique<ContactListLoader>(*this);
}

ContactsManager::~ContactsManager()
{
    // The maps and shortcuts point at nodes of the model's tree, so they are emptied before the
    // members, and the tree with them, are destroyed.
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
        // The cast relies on this class putting only PersonNode objects into its categories.
        for (const BaseNode *node : category->persons())
            ids.append(static_cast<const PersonNode *>(node)->id());
    }
    return ids;
}

// With announce the insertion goes through the model; without it the root is changed directly,
// which is meant for the inside of a model reset. Either way the category is registered under the
// empty id.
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

// Reads a contacts list apart from the tree and applies it a few entries
// per turn.
class ContactListLoader : public SlicedLoader
{
public:
    explicit ContactListLoader(ContactsManager &manager)
        : SlicedLoader(nullptr)
        , m_manager(manager)
    {
    }
    // The callback given to readNowOrApart captures this loader, so a pending reading is dropped
    // before the loader goes.
    ~ContactListLoader() override { dropReading(); }

    // Drops whatever is left of an earlier list, read or half applied, and starts again at entry
    // 0. m_busy must be set before step, because runSlice returns at once without it.
    void load(const QByteArray &body)
    {
        dropReading();
        cancelStep();
        releaseApart(m_entries);
        m_body = body;
        m_next = 0;
        m_watchList.clear();
        m_busy = true;
        step();
    }
    bool isBusy() const { return m_busy; }

    // Static, and writing only to the given vector, so that it can run on another thread without
    // touching the loader or the tree.
    static void parse(const QByteArray &body, QVector<ListedContact> *entries);

private:
    void runSlice(const QElapsedTimer &) override
    {
        if (!m_busy)
            return;
        // When the reading is done apart, this slice ends here; the callback stores the entries
        // and steps again, and that slice finds m_entries set and goes on to apply them.
        if (!m_entries && !readNowOrApart(m_body, m_entries, &ContactListLoader::parse, [this](auto entries) {
                m_entries = std::move(entries);
                step();
            })) {
            return;
        }
        m_body = QByteArray();
        m_next = m_manager.applyEntries(*m_entries, m_next, m_watchList);
        if (m_next < m_entries->size()) {
            scheduleStep();
            return;
        }
        // Cleared before listApplied, which replays the held changes: while isBusy is still true,
        // heldForList would only store them again.
        m_busy = false;
        releaseApart(m_entries);
        m_manager.listApplied(std::exchange(m_watchList, QStringList()));
    }

    ContactsManager &m_manager;
    QByteArray m_body;
    std::shared_ptr<QVector<ListedContact>> m_entries;
    int m_next = 0;
    QStringList m_watchList;
    bool m_busy = false;
};

void ContactListLoader::parse(const QByteArray &body, QVector<ListedContact> *entries)
{
    ListReader reader(body);
    const auto take = [&](const QXmlStreamAttributes &attributes) {
        ListedContact entry;
        // A "g" element is a folder with its name in s2; a "u" element is a contact with its
        // folder's id in s3. Both have their own id in s1.
        entry.folder = reader.reader().name() == QLatin1String("g");
        entry.id = attributes.value(QLatin1String("s1")).toString();
        entry.text = entry.folder ? FieldBounds::line(attributes.value(QLatin1String("s2")).toString(), FieldBounds::Name)
                                  : attributes.value(QLatin1String("s3")).toString();
        entries->append(entry);
    };
    const ListReader::Outcome outcome = reader.readEntries({lcData, "contacts list", "contacts and folders"},
                                                           ContactsManager::MaxEntries,
                                                           {QLatin1String("g"), QLatin1String("u")}, take);
    // A list that does not parse leaves only the default folder.
    if (outcome == ListReader::Outcome::Refused) {
        qCWarning(lcData).noquote() << "contacts list refused:" << reader.reader().errorString();
        // Entries read before the error are dropped too. The empty vector still goes through
        // applyEntries, which clears the tree and makes the default category.
        entries->clear();
    }
}

void ContactsManager::populate(const QByteArray &body)
{
    // Changes held for the earlier list go first, so that only those arriving after this document
    // are replayed on top of it.
    m_held.clear();
    m_listLoader->load(body);
}

bool ContactsManager::isLoading() const
{
    return m_listLoader->isBusy();
}

int ContactsManager::applyEntries(const QVector<ListedContact> &entries, int from, QStringList &watchList)
{
    // A list of 1200 entries takes three turns, ending at 500, 1000 and 1200.
    const int end = qMin(entries.size(), from + RowsPerTurn);
    if (from == 0) {
        // The first turn's rows go in with the tree's reset.
        m_model->velBeginResetModel();
        // The maps let go of their nodes before the root is cleared, so no lookup made while the
        // rows are built finds an old node.
        m_users.clear();
        m_categories.clear();
        m_defaultCategory = nullptr;
        m_root->clear();
        for (int i = 0; i < end; ++i) {
            const ListedContact &entry = entries.at(i);
            if (entry.folder)
                createFriendGroupItem(entry.text, entry.id);
            else
                addUserItem(entry.text, entry.id, QString(), watchList);
        }
        // Only a list that fits in one turn gets its missing default category here; a longer one
        // leaves that to categoryFor or listApplied.
        if (end == entries.size() && !m_defaultCategory)
            createDefaultCategory(false);
        m_model->velEndResetModel();
        return end;
    }
    // Later turns: each run of contacts of one folder is one insertion.
    int i = from;
    // Two contacts of folder A, a folder and a contact of B make an insertion of two rows, a new
    // category and an insertion of one row.
    while (i < end) {
        const ListedContact &entry = entries.at(i);
        if (entry.folder) {
            m_model->addDepartment(newCategory(entry.text, entry.id));
            ++i;
            continue;
        }
        ContactsDep *category = categoryFor(entry.text, true);
        QVector<BaseNode *> nodes;
        // The first pass matches the entry itself, so i moves on even when the folder is unknown
        // and its contacts are skipped. A run also ends with the turn, and the next turn continues
        // it with another insertion.
        for (; i < end && !entries.at(i).folder && entries.at(i).text == entry.text; ++i) {
            if (category)
                nodes.append(newContact(entries.at(i).id, watchList));
        }
        if (category)
            m_model->addPersons(nodes, category);
    }
    return end;
}

ContactsDep *ContactsManager::newCategory(const QString &name, const QString &id)
{
    auto *category = new ContactsDep(name, id, m_model.get());
    m_categories.insert(id, category);
    return category;
}

// Only the empty id creates a category; any other unknown id gives null, which callers must check.
// Pass false for announce while the model is being reset.
ContactsDep *ContactsManager::categoryFor(const QString &id, bool announce)
{
    if (id.isEmpty() && !m_defaultCategory)
        createDefaultCategory(announce);
    return m_categories.value(id, nullptr);
}

PersonNode *ContactsManager::newContact(const QString &userId, QStringList &watchList)
{
    auto *node = new PersonNode(userId, m_model.get());
    PersonData *record = node->personData();
    // The flag sits on the user's record, not on the node, so a user filed in two categories joins
    // the watch list once.
    if (!record->isOnlineQueued()) {
        watchList.append(userId);
        record->setOnlineQueued(true);
    }
    m_users.insert(userId, node);
    return node;
}

void ContactsManager::listApplied(const QStringList &watchList)
{
    if (!m_defaultCategory)
        createDefaultCategory(true);
    if (!watchList.isEmpty())
        m_directory->addOnlineCheck(watchList);
    // The exchange empties m_held before the first change runs, so the loop walks a list of its
    // own and no change is replayed twice.
    for (const std::function<void()> &change : std::exchange(m_held, {}))
        change();
}

// Callers pass a lambda that calls the same method again and captures its arguments by value,
// since the references are gone by the time it runs. On replay isLoading is false, so the change
// goes through.
bool ContactsManager::heldForList(std::function<void()> change)
{
    if (!isLoading())
        return false;
    m_held.append(std::move(change));
    return true;
}

// Adds to the root without going through the model, so it belongs inside a reset such as the first
// turn of applyEntries.
void ContactsManager::createFriendGroupItem(const QString &name, const QString &id)
{
    m_root->addDepartment(newCategory(name, id));
}

void ContactsManager::addUserItem(const QString &categoryId, const QString &userId, const QString &unused,
                                  QStringList &watchList)
{
    Q_UNUSED(unused)
    if (ContactsDep *category = categoryFor(categoryId, false))
        category->addPerson(newContact(userId, watchList));
}

void ContactsManager::createGroup(const QString &name, const QString &id)
{
    if (heldForList([this, name, id] { createGroup(name, id); }))
        return;
    m_model->addDepartment(newCategory(name, id));
    emit sgnGroupAdded(name, id);
}

void ContactsManager::renameGroup(const QString &name, const QString &id)
{
    if (heldForList([this, name, id] { renameGroup(name, id); }))
        return;
    ContactsDep *category = m_categories.value(id, nullptr);
    // An id without a category changes nothing and emits no signal.
    if (!category)
        return;
    category->setName(name);
    m_model->updateData(category, {Qt::DecorationRole});
    emit sgnRenameGroup(name, id);
}

void ContactsManager::removeGroup(const QString &id)
{
    if (heldForList([this, id] { removeGroup(id); }))
        return;
    ContactsDep *category = m_categories.value(id, nullptr);
    if (!category || m_root->indexOfDepartment(category) < 0)
        return;
    if (!id.isEmpty()) {
        // Each contact gets a new node in the default category, and addUser points the user map at
        // it. The old nodes stay here until the category is removed; forgetNode then leaves their
        // map entries alone, as these already name the new nodes.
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

// Makes a new row without looking for an existing one, so a second call for the same user gives a
// second node, and the map keeps the later. placeUser is the way to leave a user with a single
// row.
void ContactsManager::addUser(const QString &categoryId, const QString &userId, const QString &unused)
{
    Q_UNUSED(unused)
    if (heldForList([this, categoryId, userId] { addUser(categoryId, userId); }))
        return;
    ContactsDep *category = categoryFor(categoryId, true);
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
    if (heldForList([this, categoryId, userId] { removeUser(categoryId, userId); }))
        return;
    ContactsDep *category = m_categories.value(categoryId, nullptr);
    if (!category)
        return;
    for (int i = 0; i < category->personCount(); ++i) {
        auto *node = static_cast<PersonNode *>(category->persons().at(i));
        if (node->id() != userId)
            continue;
        // The record is told and the map corrected while the node still exists; removePerson comes
        // last because the node goes with its row. Only the first matching row is removed.
        emit node->personData()->contactChange(false);
        forgetNode(node);
        m_model->removePerson(i, category);
        return;
    }
}

void ContactsManager::placeUser(const QString &categoryId, const QString &userId)
{
    if (heldForList([this, categoryId, userId] { placeUser(categoryId, userId); }))
        return;
    ContactsDep *target = categoryFor(categoryId, true);
    if (!target)
        return;
    // Set once a row in the target category has been kept; further rows of the user there, and
    // those in other categories, are removed.
    bool filed = false;
    const QVector<DepNode *> categories = m_root->departments();
    for (DepNode *category : categories) {
        // Rows are walked from the bottom so that a removal shifts only rows already visited:
        // taking out row 2 of four moves row 3, which has been checked.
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
    // Nothing was kept in the target, so the user gets a new row there, and addUser tells the
    // record that it is a contact.
    if (!filed)
        addUser(categoryId, userId);
}

void ContactsManager::removeUser(const QString &userId)
{
    if (heldForList([this, userId] { removeUser(userId); }))
        return;
    // Only the node in the user map goes. If the user is filed elsewhere too, forgetNode points
    // the map at one of those rows, which stays.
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
    // An entry naming another node of the same user is still good and must not be touched.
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
            // The node being forgotten is still in the tree at this point, so it has to be passed
            // over explicitly.
            if (other != node && other->id() == node->id()) {
                it.value() = other;
                return;
            }
        }
    }
    m_users.erase(it);
}

// An unknown id counts as an empty category.
int ContactsManager::getContactDepPersonNum(const QString &id) const
{
    const ContactsDep *category = m_categories.value(id, nullptr);
    return category ? category->personCount() : 0;
}
