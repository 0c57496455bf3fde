#ifndef ORGANIZATIONMANAGER_H
#define ORGANIZATIONMANAGER_H

#include "boundedxml.h"
#include "organizationmodel.h"
#include "orgdocument.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QVector>

#include <functional>
#include <memory>

class DataManager;
class DepNode;
class OrgDepNode;
class OrgTableWriter;
class OrganizationStore;

// The organisation tree: departments and their members as the server's
// organisation documents describe them, kept in step with vel_Org,
// vel_User_Relation and vel_User, and shown by one model.
class OrganizationManager : public QObject
{
    Q_OBJECT

public:
    // What a document's mode asks for; any other mode applies nothing.
    enum DocumentMode { IncrementalDocument = 0, FullDocument = 1 };

    // No organisation is deeper; departments linked by parent id never
    // reach below this level (the root's children are level 1).
    static constexpr int MaxDepthLevels = BoundedXml::MaxDepth;

    // A child of its directory, whose records and settings it uses.
    explicit OrganizationManager(DataManager *directory);
    ~OrganizationManager() override;

    OrganizationModel *model() const { return m_model.get(); }
    OrgDepNode *root() const { return m_root; }

    // Departments met without a parent, with the parent id each names, in
    // the order they were met.
    using Unattached = QVector<QPair<OrgDepNode *, QString>>;

    // Every department known from a document or the tables, attached to the
    // tree or not.
    QMap<QString, OrgDepNode *> &departmentMap() { return m_departments; }
    // Null for an unknown id.
    OrgDepNode *departmentNode(const QString &id) const;
    // User id to the name the documents gave.
    const QHash<QString, QString> &memberNames() const { return m_names; }

    // Applies an organisation document: mode 1 full, 0 incremental, any
    // other value nothing. False when the document could not be applied (it
    // does not parse, or a full one has no "ao"); then nothing changed and
    // the document's sync id must not be stored.
    bool populate(const QByteArray &body, int mode);
    bool lastDocumentApplied() const { return m_lastApplied; }
    // populate in parts, for a document read elsewhere: the log comes first.
    void appendToLog(const QByteArray &body) const;
    // A full document changes the tree and the model at once and, given
    // rows, leaves its table rows to the writer it puts there, to be written
    // in steps; otherwise they are written before this returns. False as
    // for populate.
    bool applyDocument(const OrgDocument &document, int mode, std::unique_ptr<OrgTableWriter> *rows = nullptr);
    // Given rows, applyDocument leaves the members' presence queries to this.
    void askMembersPresence();

    // A full document too large for one turn: its tree is built beside the
    // one shown, a slice per call, and put in its place in one turn. begin
    // is false, changing nothing, when the document has no "ao".
    bool beginFullDocument(std::shared_ptr<const OrgDocument> document);
    // Elements one call takes at most, whatever the clock says.
    static constexpr int BuildSlice = 2000;
    // True once the tree is built; stops once msecs have passed on clock.
    bool buildFullDocument(const QElapsedTimer &clock, int msecs);
    // Shows the built tree and hands its table rows to rows, as
    // applyDocument does.
    void takeFullDocument(std::unique_ptr<OrgTableWriter> *rows);
    void dropFullDocument();
    bool isBuilding() const { return m_staged != nullptr; }
    // Departments made from documents this run, shown or not yet.
    qint64 departmentsMade() const { return m_departmentsMade; }

    // Full document (its "ao" element).
    void parseAOElement(const OrgDocument::Element &element, OrgDepNode *parent);
    // Incremental operations.
    void parseAO(const OrgDocument::Element &element, OrgDepNode *parent);
    void parseRO(const OrgDocument::Element &element);
    void parseUO(const OrgDocument::Element &element);
    void parseDO(const OrgDocument::Element &element);
    void parseUi(const OrgDocument::Element &element);
    // Removes a detached department with everything below it, in memory and
    // in the tables.
    void DOItem(OrgDepNode *department);

    // Tables.
    void saveSQL();
    void saveDepartment(OrgDepNode *department);
    // How the tables' members are read: at once, or a slice a turn after the
    // departments, so a cached login's turn stays short.
    enum class Loading { AtOnce, InSlices };
    static constexpr int MemberSlice = 4000;
    // Builds the tree from the tables once per run; later calls keep the
    // tree, which the documents have kept in step with the tables since.
    void loadSQL(Loading loading = Loading::AtOnce);
    // Reads at once the members a sliced load has not read yet.
    void finishLoading();
    bool isTreeLoaded() const { return m_treeLoaded; }
    // Attaches departments collected without a parent to the parent each
    // names; a link that would close a cycle is refused, one that would
    // reach below MaxDepthLevels goes higher (see attach).
    void linkDepartment(const Unattached &collection);

    // Online counters.
    void offlineAllPersons();
    void addOnline(const QString &departmentId, int delta);

    // Queries.
    int getDepPersonCount(OrgDepNode *department) const;
    int getDepPersonCount(const QString &departmentId) const;
    QStringList getDepPersonList(OrgDepNode *department) const;
    QStringList getDepPersonList(const QString &departmentId) const;
    // The name of the user's department, empty when unknown.
    QString getUserDepartment(const QString &userId) const;

    void setCurrentDep(const QString &departmentId);
    void setCurrentPerson(const QString &userId);

signals:
    void sgnCurrentIndex(QModelIndex index);

private:
    // A tree and what names its departments and members: the one shown, or
    // one being built beside it.
    struct Forest
    {
        OrgDepNode *root;
        QMap<QString, OrgDepNode *> *departments;
        QHash<QString, QString> *names;
    };
    Forest shown() { return {m_root, &m_departments, &m_names}; }
    // An "ao" element being read: the next child to take and the parent of
    // its departments.
    struct OpenElement
    {
        const OrgDocument::Element *element;
        int next;
        OrgDepNode *parent;
        Unattached unattached;
    };
    struct StagedTree;
    using OwnMemberships = QVector<QPair<OrgDepNode *, int>>;

    // The documents' element tags: a member, a department.
    static inline const QString UserTag = QStringLiteral("u");
    static inline const QString DepartmentTag = QStringLiteral("o");
    // Order indexes: an empty text means the given default; other texts are
    // read with toInt, so a non-number is 0.
    static int orderOf(const QString &text, int whenEmpty) { return text.isEmpty() ? whenEmpty : text.toInt(); }
    // The tables of the user's database of the moment.
    OrganizationStore store() const;

    // Takes the elements of open, innermost first, until none is left
    // (true) or budget elements are taken or the clock passes msecs.
    bool readAOElements(Forest forest, QVector<OpenElement> &open, OwnMemberships *ownIn, int budget,
                        const QElapsedTimer *clock = nullptr, int msecs = 0);
    void linkDepartment(Forest forest, const Unattached &collection);
    // Deletes every department of the forest, attached or not.
    static void dropForest(Forest forest);

    // The department of an "o" element, created and entered in the map when
    // new. initials is set for a new one.
    OrgDepNode *findOrCreate(Forest forest, const QString &id, const QString &name, int orderIndex);
    // Attaches child under parent unless that closes a cycle. Where the
    // child's subtree would reach below MaxDepthLevels it goes under the
    // deepest ancestor with room, or nowhere when none has.
    bool attach(OrgDepNode *parent, OrgDepNode *child) { return attach(m_root, parent, child); }
    bool attach(const OrgDepNode *root, OrgDepNode *parent, OrgDepNode *child);
    // Levels of departments from this one down, itself included.
    static int subtreeHeight(const DepNode *department);
    bool isAttached(const OrgDepNode *department) const;
    // The rows of the whole tree and of the member names.
    std::unique_ptr<OrgTableWriter> treeWriter() const;
    void dropDepartments();
    // As dropDepartments, the departments themselves freed on a pool thread.
    void retireDepartments();
    void readTables();
    void readDepartments();
    // Attaches up to limit more members of a load; the last slice reports
    // the memberships and queues the presence queries.
    void readMembers(int limit);
    void nextMemberSlice();
    // The department an "o" element of an operation names, when known.
    OrgDepNode *knownDepartment(const OrgDocument::Element &o) const;
    // Visits each "u" element under the known departments of an operation.
    void forEachMember(const OrgDocument::Element &element,
                       const std::function<void(OrgDepNode *, const OrgDocument::Element &)> &visit) const;
    // Reports every department's members to the directory, afresh, and
    // queues their presence queries unless told not to.
    void reportMemberships(bool askPresence = true);

    DataManager *m_directory;
    OrgDepNode *m_root = nullptr;
    QMap<QString, OrgDepNode *> m_departments;
    QHash<QString, QString> m_names;
    bool m_treeLoaded = false;
    // The last member row a load has read; -1 when no load is under way.
    qint64 m_memberCursor = -1;
    bool m_lastApplied = true;
    // Departments attach put higher than named, or left out, since the
    // last linking logged them.
    int m_tooDeep = 0;
    qint64 m_departmentsMade = 0;
    std::unique_ptr<StagedTree> m_staged;
    // Last, so the tree goes first, while the rest of the manager is whole.
    std::unique_ptr<OrganizationModel> m_model;
};

#endif // ORGANIZATIONMANAGER_H
