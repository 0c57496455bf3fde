#include "organizationmanager.h"

#include "appsettings.h"
#include "boundedname.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "organizationmodel.h"
#include "Data/Store/organizationstore.h"
#include "orgdepnode.h"
#include "orgtablewriter.h"
#include "persondata.h"
#include "releaseapart.h"

#include <QDir>
#include <QFile>
#include <QVarLengthArray>

#include <limits>

struct OrganizationManager::StagedTree
{
    std::shared_ptr<const OrgDocument> document;
    std::unique_ptr<OrgDepNode> root;
    QMap<QString, OrgDepNode *> departments;
    QHash<QString, QString> names;
    QVector<OpenElement> open;
    // Departments that list the signed-in user: his member node is made
    // once they are shown, so no row of his points into a tree no view has.
    OwnMemberships ownIn;

    Forest forest() { return {root.get(), &departments, &names}; }
};

OrganizationManager::OrganizationManager(DataManager *directory)
    : QObject()
    , m_directory(directory)
{
    m_model = std::make_unique<OrganizationModel>(directory);
    m_root = m_model->rootDepartment();
}

OrganizationManager::~OrganizationManager()
{
    dropFullDocument();
    dropDepartments();
    // The tree goes with the model, while the directory manager that owns
    // this manager can still release the person records of its members.
    m_root = nullptr;
}

OrgDepNode *OrganizationManager::departmentNode(const QString &id) const
{
    return m_departments.value(id, nullptr);
}

// Deletes every department, attached or not, and empties the map.
void OrganizationManager::dropDepartments()
{
    dropForest(shown());
}

void OrganizationManager::dropForest(Forest forest)
{
    // The tops of unattached subtrees are gathered before any goes: deleting
    // one deletes its children, which may come later in the map.
    QVector<OrgDepNode *> tops;
    for (OrgDepNode *department : qAsConst(*forest.departments)) {
        if (department && !department->parent() && department != forest.root)
            tops.append(department);
    }
    forest.departments->clear();
    qDeleteAll(tops);
    if (forest.root) {
        forest.root->clear();
        forest.root->resetCounters();
    }
}

void OrganizationManager::retireDepartments()
{
    // Freeing a hundred thousand departments would take most of the turn
    // that shows the new tree. Their person nodes go here first: they leave
    // records of this thread. Every department is in the map, so one walk
    // over it reaches them all, each node touched once.
    const Forest forest = shown();
    auto retired = std::make_shared<OrgDepNode>(QString(), QString(), nullptr);
    for (OrgDepNode *department : qAsConst(*forest.departments)) {
        if (!department)
            continue;
        while (department->personCount() > 0)
            delete department->takePersonAt(department->personCount() - 1);
        if (!department->parent() && department != forest.root)
            retired->addDepartment(department);
    }
    // The map's hundred thousand entries are freed apart too. All was built
    // on this thread, which reuses what is freed: a trim would only stall
    // its allocations while the new tree is shown.
    auto map = std::make_shared<QMap<QString, OrgDepNode *>>();
    map->swap(*forest.departments);
    releaseApart(map, Trim::None);
    if (forest.root) {
        retired->takeDepartmentsOf(forest.root);
        forest.root->clear();
        forest.root->resetCounters();
    }
    releaseApart(retired, Trim::None);
}

void OrganizationManager::appendToLog(const QByteArray &body) const
{
    AppSettings *settings = m_directory->appSettings();
    const QString folder = settings->attachDir().isEmpty() ? settings->defaultDownloadPath()
                                                           : settings->attachDir();
    if (!QDir().mkpath(folder))
        return;
    QFile log(folder + QStringLiteral("/log.txt"));
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    log.write(body);
    log.write("\n\n");
}

bool OrganizationManager::populate(const QByteArray &body, int mode)
{
    appendToLog(body);
    OrgDocument document;
    // Parsed and checked before anything changes, so a broken document
    // leaves the tree, the tables and the sync id as they were.
    if ((mode == IncrementalDocument || mode == FullDocument) && !document.setContent(body)) {
        m_lastApplied = false;
        return false;
    }
    return applyDocument(document, mode);
}

bool OrganizationManager::applyDocument(const OrgDocument &document, int mode, std::unique_ptr<OrgTableWriter> *rows)
{
    // A document changes what the tables hold: a load still reading them
    // ends first.
    finishLoading();
    m_lastApplied = false;
    if (mode == IncrementalDocument || mode == FullDocument) {
        if (document.isNull())
            return false;
        const OrgDocument::Element &top = document.documentElement();
        const OrgDocument::Element *ao = top.firstChild(QStringLiteral("ao"));
        if (mode == FullDocument && !ao)
            return false;

        if (mode == FullDocument) {
            m_model->velBeginResetModel();
            dropDepartments();
            parseAOElement(*ao, nullptr);
            m_treeLoaded = true;
            m_model->velEndResetModel();
            std::unique_ptr<OrgTableWriter> writer = treeWriter();
            writer->setReplacing(true);
            if (rows)
                *rows = std::move(writer);
            else
                writer->write();
        } else {
            const bool transaction = m_directory->dbtransaction();
            m_model->velBeginResetModel();
            // The first document of a run starts from the tables; after that
            // the tree already matches them.
            if (!m_treeLoaded) {
                m_treeLoaded = true;
                readTables();
            }
            for (const OrgDocument::Element &operation : top.children) {
                const QString &tag = operation.tag;
                if (tag == QLatin1String("ao"))
                    parseAO(operation, nullptr);
                else if (tag == QLatin1String("ro"))
                    parseRO(operation);
                else if (tag == QLatin1String("uo"))
                    parseUO(operation);
                else if (tag == QLatin1String("do"))
                    parseDO(operation);
                else if (tag == QLatin1String("ui"))
                    parseUi(operation);
            }
            m_model->velEndResetModel();
            if (transaction)
                m_directory->dbcommit();
        }
    }

    // With rows left to write, the presence queries wait for the next turn.
    reportMemberships(!(rows && *rows));
    m_lastApplied = true;
    return true;
}

void OrganizationManager::reportMemberships(bool askPresence)
{
    // Afresh, so members moved or removed lose their old departments.
    m_directory->clearDepartmentMap();
    for (auto it = m_departments.cbegin(); it != m_departments.cend(); ++it) {
        if (it.value())
            m_directory->getOnlineInfo(it.key(), it.value()->getPersonList());
    }
    // Counters count the members known online: all of them must be asked.
    if (askPresence)
        m_directory->queueMembersPresence();
}

void OrganizationManager::askMembersPresence()
{
    m_directory->queueMembersPresence();
}

OrgDepNode *OrganizationManager::findOrCreate(Forest forest, const QString &id, const QString &name, int orderIndex)
{
    // One walk down the map finds the department or where it goes.
    const auto place = forest.departments->lowerBound(id);
    if (place != forest.departments->end() && place.key() == id && place.value())
        return place.value();
    // Cut and cleaned before the node spells it, as it is shown and searched.
    auto *department = new OrgDepNode(BoundedName::name(name), id, m_model.get());
    department->setOrderIndex(orderIndex);
    forest.departments->insert(place, id, department);
    ++m_departmentsMade;
    return department;
}

bool OrganizationManager::attach(const OrgDepNode *root, OrgDepNode *parent, OrgDepNode *child)
{
    // Every tree, attached or not, is kept within MaxDepthLevels, so this
    // walk up is bounded too. A chain that reaches the child would close a
    // cycle, and the counter walks up the chain would never end.
    // On the stack: a large document attaches a department at a time.
    QVarLengthArray<DepNode *, MaxDepthLevels + 2> chain;
    for (DepNode *node = parent; node; node = node->parent()) {
        if (node == child)
            return false;
        chain.append(node);
    }
    // The root holds level 0; the top of a tree not attached yet counts as
    // level 1 until it is.
    const int parentLevel = chain.last() == root ? chain.size() - 1 : chain.size();
    const int height = subtreeHeight(child);
    const int level = qMin(parentLevel, MaxDepthLevels - height);
    const int lowest = chain.last() == root ? 0 : 1;
    if (level < parentLevel)
        ++m_tooDeep;
    if (level < lowest)
        return false;
    // A chain built from parent ids never nests in the document, and every
    // walk over the tree descends one call per level: past the cap the
    // department hangs from the deepest ancestor with room.
    static_cast<OrgDepNode *>(chain.at(parentLevel - level))->addDep(child);
    return true;
}

int OrganizationManager::subtreeHeight(const DepNode *department)
{
    if (department->departments().isEmpty())
        return 1;
    // A department is counted here each time a tree is attached above it,
    // which sinks it a level: within the cap per department over a tree.
    int height = 0;
    QVector<const DepNode *> level{department};
    while (!level.isEmpty()) {
        ++height;
        QVector<const DepNode *> next;
        for (const DepNode *node : qAsConst(level)) {
            for (const DepNode *child : node->departments())
                next.append(child);
        }
        level.swap(next);
    }
    return height;
}

bool OrganizationManager::isAttached(const OrgDepNode *department) const
{
    const DepNode *node = department;
    while (node && node != m_root)
        node = node->parent();
    return node == m_root;
}

void OrganizationManager::parseAOElement(const OrgDocument::Element &element, OrgDepNode *parent)
{
    QVector<OpenElement> open{{&element, 0, parent, {}}};
    readAOElements(shown(), open, nullptr, std::numeric_limits<int>::max());
}

bool OrganizationManager::readAOElements(Forest forest, QVector<OpenElement> &open, OwnMemberships *ownIn, int budget,
                                         const QElapsedTimer *clock, int msecs)
{
    const QString ownId = ownIn ? m_directory->ownUserId() : QString();
    // A loop over a stack, not a call per level: it stops anywhere and
    // takes up where it stopped.
    int taken = 0;
    while (!open.isEmpty()) {
        OpenElement &top = open.last();
        if (top.next == top.element->children.size()) {
            const Unattached unattached = std::move(top.unattached);
            open.removeLast();
            linkDepartment(forest, unattached);
            continue;
        }
        if (taken >= budget || (clock && taken % 64 == 0 && taken > 0 && clock->elapsed() >= msecs))
            return false;
        ++taken;
        const OrgDocument::Element &child = top.element->children.at(top.next++);
        OrgDepNode *parent = top.parent;
        if (child.tag == UserTag) {
            // s1 user id, s2 name, s3 order index
            if (child.s1.isEmpty() || child.s2.isEmpty() || !parent)
                continue;
            forest.names->insert(child.s1, BoundedName::name(child.s2));
            if (ownIn && child.s1 == ownId) {
                ownIn->append({parent, orderOf(child.s3, 1000)});
                continue;
            }
            parent->addPersonInfo(child.s1, orderOf(child.s3, 1000));
        } else if (child.tag == DepartmentTag) {
            // s1 parent id (top level only), s2 id, s3 name, s4 order index
            OrgDepNode *department = findOrCreate(forest, child.s2, child.s3, orderOf(child.s4, 1000));
            if (!department->parent()) {
                if (parent)
                    attach(forest.root, parent, department);
                else
                    top.unattached.append({department, child.s1});
            }
            // top is not used past here: the append may move it.
            open.append({&child, 0, department, {}});
        }
    }
    return true;
}

bool OrganizationManager::beginFullDocument(std::shared_ptr<const OrgDocument> document)
{
    dropFullDocument();
    m_lastApplied = false;
    if (!document || document->isNull())
        return false;
    const OrgDocument::Element *ao = document->documentElement().firstChild(QStringLiteral("ao"));
    if (!ao)
        return false;
    m_staged = std::make_unique<StagedTree>();
    m_staged->document = std::move(document);
    m_staged->root = std::make_unique<OrgDepNode>(QStringLiteral("root"), QString(), nullptr);
    m_staged->open.append({ao, 0, nullptr, {}});
    return true;
}

bool OrganizationManager::buildFullDocument(const QElapsedTimer &clock, int msecs)
{
    if (!m_staged)
        return true;
    return readAOElements(m_staged->forest(), m_staged->open, &m_staged->ownIn, BuildSlice, &clock, msecs);
}

void OrganizationManager::takeFullDocument(std::unique_ptr<OrgTableWriter> *rows)
{
    if (!m_staged)
        return;
    finishLoading();
    const std::unique_ptr<StagedTree> staged = std::move(m_staged);
    m_model->velBeginResetModel();
    retireDepartments();
    m_root->addDepsOf(staged->root.get());
    m_departments.swap(staged->departments);
    if (m_names.isEmpty()) {
        m_names.swap(staged->names);
    } else {
        for (auto it = staged->names.cbegin(); it != staged->names.cend(); ++it)
            m_names.insert(it.key(), it.value());
    }
    const QString ownId = m_directory->ownUserId();
    for (const auto &membership : qAsConst(staged->ownIn))
        membership.first->addPersonInfo(ownId, membership.second);
    m_treeLoaded = true;
    m_model->velEndResetModel();
    // Untrimmed: the next document is parsed into the same pages, and a
    // trim would stall this turn's allocations.
    releaseApart(staged->document, Trim::None);
    std::unique_ptr<OrgTableWriter> writer = treeWriter();
    writer->setReplacing(true);
    if (rows)
        *rows = std::move(writer);
    else
        writer->write();
    reportMemberships(!rows);
    m_lastApplied = true;
}

void OrganizationManager::dropFullDocument()
{
    if (!m_staged)
        return;
    const std::unique_ptr<StagedTree> staged = std::move(m_staged);
    dropForest(staged->forest());
    releaseApart(staged->document, Trim::None);
}

void OrganizationManager::linkDepartment(const Unattached &collection)
{
    linkDepartment(shown(), collection);
}

void OrganizationManager::linkDepartment(Forest forest, const Unattached &collection)
{
    for (const auto &entry : collection) {
        OrgDepNode *department = entry.first;
        if (department->parent())
            continue;
        OrgDepNode *parent = entry.second.isEmpty() ? forest.root : forest.departments->value(entry.second, nullptr);
        if (parent)
            attach(forest.root, parent, department);
    }
    // Counted rather than logged one by one: a flat chain may bring
    // thousands at once.
    if (m_tooDeep > 0) {
        qCWarning(lcData) << m_tooDeep << "departments named a parent chain deeper than"
                          << MaxDepthLevels << "levels and hang higher, or are left out";
        m_tooDeep = 0;
    }
}

void OrganizationManager::offlineAllPersons()
{
    for (OrgDepNode *department : qAsConst(m_departments)) {
        if (department)
            department->resetOnline();
    }
    m_root->resetOnline();
}

void OrganizationManager::addOnline(const QString &departmentId, int delta)
{
    if (delta == 0)
        return;
    if (OrgDepNode *department = departmentNode(departmentId))
        department->addOnline(delta);
}

int OrganizationManager::getDepPersonCount(OrgDepNode *department) const
{
    if (!department)
        return 0;
    int count = department->getPersonCount();
    for (DepNode *child : department->departments())
        count += getDepPersonCount(static_cast<OrgDepNode *>(child));
    return count;
}

int OrganizationManager::getDepPersonCount(const QString &departmentId) const
{
    return getDepPersonCount(departmentNode(departmentId));
}

QStringList OrganizationManager::getDepPersonList(OrgDepNode *department) const
{
    if (!department)
        return QStringList();
    QStringList ids = department->getPersonList();
    for (DepNode *child : department->departments())
        ids += getDepPersonList(static_cast<OrgDepNode *>(child));
    return ids;
}

QStringList OrganizationManager::getDepPersonList(const QString &departmentId) const
{
    return getDepPersonList(departmentNode(departmentId));
}

QString OrganizationManager::getUserDepartment(const QString &userId) const
{
    const QString departmentId = store().departmentOf(userId);
    if (departmentId.isEmpty())
        return QString();
    const OrgDepNode *department = departmentNode(departmentId);
    return department ? department->name() : QString();
}

void OrganizationManager::setCurrentDep(const QString &departmentId)
{
    OrgDepNode *department = departmentNode(departmentId);
    // An unattached department has no row to show.
    if (department && isAttached(department))
        emit sgnCurrentIndex(m_model->getIndexByNode(department));
}

void OrganizationManager::setCurrentPerson(const QString &userId)
{
    PersonData *record = m_directory->getPersonData(userId);
    if (!record)
        return;
    const QModelIndex index = record->findIndexInModel(m_model.get());
    if (index.isValid())
        emit sgnCurrentIndex(index);
}
