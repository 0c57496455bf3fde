#ifndef DATAMANAGER_H
#define DATAMANAGER_H

#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "avatarcache.h"
#include "groupregistry.h"
#include "Data/Store/personrowstore.h"
#include "Data/Store/userdatabase.h"
#include "persondirectory.h"

#include <functional>
#include <map>
#include <memory>

class AppSettings;
class AvatarPainter;
class CommonSocket;
class ContactPackets;
class ContactsManager;
class GroupManager;
class GroupPackets;
class OrganizationManager;
class OrgSyncLoader;
class PresenceTracker;
class ProfileReader;
class UserListLoader;
struct RoleRules;
class PersonData;
class PictureDecodeService;
class PersonSearchIndex;
class Packet;
class PersonNode;
class QDomElement;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;
class RecentManager;
class WebApplicationService;
struct LoginValues;

// The per-user hub of the directory: owns the organisation, contacts,
// conversation and group managers, opens the per-user database and keeps
// exactly one shared PersonData per user id.
class DataManager : public QObject, public PersonDirectory
{
    Q_OBJECT

public:
    // Whether a user coming online gets the online reminder; an empty check
    // reminds of nobody.
    using ReminderCheck = std::function<bool(const QString &userId)>;

    // The services are the application's and outlive the manager: the
    // painter the lists' models draw their pictures with, the user's
    // settings and login values, the command connection, the manager
    // pictures are fetched through and the web applications the
    // conversation list names and whose icons it shows. makeGroups makes the
    // group side under the manager; without it the directory keeps a
    // registry of group records and no group list.
    DataManager(AvatarPainter &icons, AppSettings &settings, const LoginValues &login, CommonSocket &socket,
                QNetworkAccessManager &network, WebApplicationService &webApplications,
                ReminderCheck onlineReminderCheck,
                const std::function<GroupSide(QObject *directory)> &makeGroups = {}, QObject *parent = nullptr);
    ~DataManager() override;

    // Never null.
    AppSettings *appSettings() const { return &m_settings; }
    // What the models draw their people's and groups' pictures with.
    AvatarPainter &avatarPainter() const { return m_icons; }
    CommonSocket *socket() const { return &m_socket; }
    const LoginValues *loginValues() const { return &m_loginValues; }
    QNetworkAccessManager *networkAccessManager() const { return &m_network; }
    bool hasOnlineReminderCheck() const;
    // A user list is read, held or written: its sync id is not stored yet.
    bool isApplyingUserLists() const;

    OrganizationManager *organizationManager() const { return m_organizationManager.get(); }
    ContactsManager *contactsManager() const { return m_contactsManager.get(); }
    GroupManager *groupManager() const { return m_groupManager; }
    GroupRegistry *groups() const { return m_groups.get(); }
    RecentManager *recentManager() const { return m_recentManager.get(); }
    // The web applications of the run; never null.
    WebApplicationService *webApplications() const { return &m_webApplications; }

    // Builds the folders and opens "data.db" of the logged-in user on the
    // user's connection, creating or upgrading the tables (schema.h).
    void openDatabase();
    bool reOpenDatabase();
    void closeDatabase();
    bool isDatabaseOpen() const;
    // The user's database of this run; never null.
    UserDatabase *userDatabase() const { return m_database.get(); }
    // The colleague search of the search box, on the user's database.
    PersonSearchIndex *personSearch() const { return m_personSearch.get(); }
    // Transactions nest: only the outermost commit writes, and one taken
    // while a write batch is open joins the batch.
    bool dbtransaction();
    bool dbcommit();
    // Opens a write batch unless one is open: the writes that follow share
    // one transaction, committed a moment later (batchCommitDelay) or when
    // the connection closes, the application quits or this manager goes.
    // A burst of messages then costs a few commits instead of one per row.
    void batchWrites();
    void commitWrites();
    bool isBatchOpen() const;
    static constexpr int batchCommitDelay = UserDatabase::batchCommitDelay; // ms

    QString avatarPath() const { return m_avatarPath; }
    QString appImagePath() const { return m_appImagePath; }
    QString brandImagePath() const { return m_brandImagePath; }
    // Brand badges by brand id; null for an id without one.
    QImage brandImage(const QString &brandId) const { return m_brandImages.value(brandId); }
    void setBrandImage(const QString &brandId, const QImage &image) { m_brandImages.insert(brandId, image); }
    const QMap<QString, QImage> &brandImages() const { return m_brandImages; }

    // Renews the signed-in user's model-less node after a login reply.
    void resetOwnNode(const QString &userId, const QString &displayName);
    PersonNode *ownNode() const { return m_ownNode.get(); }
    // The signed-in user's id; empty before the first login reply.
    QString ownUserId() const override;
    bool isOwnUser(const QString &userId) const override;

    // Person registry. A record lives while a node shows it; one no node
    // has shown yet is kept by the registry until a node takes it, another
    // record replaces it or the manager goes.
    // Takes the record over (as its parent) in place of any registered one.
    void AddPersonData(const QString &id, PersonData *data);
    // Never null: an unknown user gets a record at once and a profile request.
    PersonData *getPersonData(const QString &id) override;
    // The registered record, or null; creates nothing.
    PersonData *findPersonData(const QString &id) const override;
    const QMap<QString, PersonData *> &personRegistry() const { return m_persons; }
    // The registered record, else a new one registered without a profile
    // request: for documents that fill the record in themselves.
    PersonData *bareRecord(const QString &id);
    // For a node that shows the user: the registered record, which the
    // registry no longer keeps by itself, else make()'s, registered while
    // shown.
    std::shared_ptr<PersonData> shareRecord(const QString &id, const std::function<PersonData *()> &make);

    // Department map: the organisation departments that list each user.
    void getOnlineInfo(const QString &departmentId, const QStringList &userIds);
    // The organisation manager empties the map before it reports the
    // departments of a full synchronisation, so moved users lose old entries.
    void clearDepartmentMap();
    QStringList departmentsOf(const QString &userId) const;
    // The first of them, without splitting the rest.
    QString firstDepartmentOf(const QString &userId) const;
    // User id to the ids of the departments that list the user, joined by ';'.
    const QHash<QString, QString> &departmentMap() const { return m_departmentMap; }
    void loadPersonInOrg(const QString &id);
    QString getOrgName(const QString &id) const override;

    void signPersonName(const QString &id, const QString &name, const QString &ssid);
    // The same for the senders of a burst, a few statements for all.
    void signPersonNames(const QVector<PersonRowStore::Signature> &persons);

    // Presence kept for users without a record; a new record takes its code.
    void setPresenceCode(const QString &id, int code);
    bool takePresenceCode(const QString &id, int *code);
    bool presenceCode(const QString &id, int *code) const;
    // Queues users for presence queries: at most 100 a query, one a second.
    void addOnlineCheck(const QStringList &ids);
    void doOnlineCheckMission();
    bool isOnlineCheckRunning() const;
    // Sets everyone offline without stopping the presence polling.
    void offLineAllPerson();
    // Asks, behind what the shown lists queued, for the presence of every
    // organisation member not asked for since the last offLineAllPerson, so
    // the department counters are right before anything is expanded.
    void queueMembersPresence();
    // Whether the user's presence was asked for without a record to mark.
    bool isPresenceAsked(const QString &id) const;
    // The signed-in user's own presence (a user_state value): the server
    // tells others, not the user himself.
    void setOwnPresence(int wireState);

    // Shows the cached copy of a user's picture when asked to and there is
    // one, else fetches it; false when none was used and there is no path.
    bool updatePixmap(PersonData *record, const QString &path, bool useCache);
    // Where avatars and the directory's pictures are decoded, off the GUI
    // thread.
    PictureDecodeService &pictures() const { return *m_pictures; }
    // A picture the user just gave a record, under its new reference: kept
    // as a downloaded one would be and named in the record's row, so every
    // view shows it at once and the next start finds it before any server
    // answers.
    void keepChosenPicture(PersonData *record, const QString &head, const QImage &picture);
    // The cache file of a picture path: one flat name per whole path, so no
    // server path can reach outside the folder or share another's file.
    static QString cacheFileName(const QString &path) { return AvatarCache::cacheFileName(path); }
    static QString cacheFilePath(const QString &folder, const QString &path)
    {
        return AvatarCache::cacheFilePath(folder, path);
    }
    // The web server's address of a picture path; empty unless it is an
    // http(s) address, so an address of another kind never leaves the client.
    QUrl pictureUrl(const QString &path) const;
    // Larger downloads are dropped.
    static constexpr qint64 MaxDownloadBytes = AvatarCache::MaxDownloadBytes;
    // Aborts the reply once it grows past MaxDownloadBytes.
    static void capDownload(QNetworkReply *reply) { AvatarCache::capDownload(reply); }
    // The reply's bytes; empty when it was cut off for its size.
    static QByteArray downloadedBytes(QNetworkReply *reply) { return AvatarCache::downloadedBytes(reply); }

    // Routes a directory packet; request is what the packet answers, null
    // for a push.
    void getPacket(Packet *packet, Packet *request);
    void handleGetUserInfoPacket(Packet *packet, Packet *request);
    void handleOrgSetORGUserInfoPacket(Packet *packet);
    void handleGroupCreatePacket(Packet *packet, Packet *request);
    void handleGetGroupInfoPacket(Packet *packet);
    void handleGetGroupNoticePacket(Packet *packet);
    void handleInviteResult(Packet *packet);
    void handle0x0322Packet(Packet *packet);
    void handle0x0323Packet(Packet *packet);
    void handleUserModify(Packet *packet);
    void handle0x0330Packet(Packet *packet);
    void handleOnLineStatePacket(Packet *packet);
    void handleFriendVerifyPacket(Packet *packet);

    // Profile (205) documents.
    void parseElementForGetUserInfo(const QDomElement &root, const QString &id);
    // The items of 206 and 807, now and again after a list that is still
    // being applied.
    void applyProfileItems(const QString &id, const QByteArray &document, bool viewRule, bool withPicture);
    // "yyyy-MM-dd 00:00:00" of a birthday given in microseconds.
    static QString birthdayText(const QString &microseconds);

    // Applies the role document of a login reply.
    void parseRoleaceXml(const QString &xml);
    void parseProfileRole(int type, int mask, int mode);
    void setProfileValue(int type, bool flag1, bool flag2, bool flag3, bool flag4);

    // Role rules, read directly by the windows that apply them.
    RoleRules roleRules() const;
    bool m_profileView[4] = {true, true, true, true};
    bool m_profileEdit[4] = {true, true, true, true};
    bool m_fileSendDisabled = false;
    QString m_attachSizeLimit = QStringLiteral("-1");
    int m_batchPersonLimit = -1;

public slots:
    // Queues every known user for a presence query after a relogin.
    void reloadPersonsState();
    // Pictures are fetched by the avatar cache; a reply connected here is
    // only released.
    void onReplyFinished();

signals:
    // A one-sentence message for the user: the user's database was damaged
    // and replaced, cannot be opened or written, or lost writes.
    void storageProblem(const QString &message);
    // The server answered a create request (the packet that
    // CommonSocket::addGroupCreatePacket returned; null when unknown):
    // created, or refused with error as the server error text. Groups and
    // teams go to the first, discussions to the second.
    void sgnCreateGroupFinished(const Packet *request, bool created, const QString &error);
    void sgnCreateDiscussionFinished(const Packet *request, bool created, const QString &error);
    // Another user the reminder check names has come online from offline.
    void onlineReminder(const QString &userId);
    // A user list is applied in full: every record and row holds it. A large
    // one is applied after its packet was handled, a small one at once.
    void userListApplied(const QString &code, const QString &syncId);

private:
    // What a login reply and an organisation sync leave to the directory.
    void handleOwnLogin(Packet *packet);
    void handleOrgSync(Packet *packet);
    template <auto Handler>
    static void toGroups(DataManager &directory, Packet *packet, Packet *request);
    template <auto Handler>
    static void toContacts(DataManager &directory, Packet *packet, Packet *request);
    void setRoleRules(const RoleRules &rules);
    // A fetched picture of a user: shown and kept under the record's path.
    void onAvatarFetched(const QString &userId, const QByteArray &bytes);
    QString webServer() const;
    // The picture becomes the record's avatar, or, while no node shows the
    // record and the picture is stored under head, waits there until shown.
    void showOrDefer(PersonData *record, const QImage &image, const QString &head);
    void fetchAvatar(PersonData *record, const QString &path);
    // Decodes a user's picture on a worker; then runs with the record, if it
    // is still there and no newer picture came.
    void decodeAvatar(const QString &userId, const QByteArray &bytes,
                      const std::function<void(PersonData *record, const QImage &image)> &then);
    // An organisation document (or a packet without one) has had its turn.
    void onOrgDocumentDone(bool applied, bool document, int mode, const QString &syncId);

    QString siteFolder() const;
    void buildFolders();
    void createTables();
    // Opens data.db of the user folder through the checks; false when it
    // cannot be used.
    bool openUserFile();
    // Once per open file: SQLite failed to store something.
    void onStorageFailure(const QString &message);
    // Empties the sync ids so that everything is downloaded again.
    void restartSync(bool keepHeld);

    // Owns a record that is to leave m_persons when it goes.
    std::shared_ptr<PersonData> share(PersonData *record);

    AppSettings &m_settings;
    const LoginValues &m_loginValues;
    CommonSocket &m_socket;
    QNetworkAccessManager &m_network;
    WebApplicationService &m_webApplications;

    // Members go in reverse order: the managers and record holders below
    // m_database go while the user's file is still open (the group side
    // saves to it), and every record that goes meanwhile still finds
    // m_persons to leave.
    AvatarPainter &m_icons;
    std::unique_ptr<UserDatabase> m_database;
    std::unique_ptr<PersonSearchIndex> m_personSearch;
    // Every record by id, including those only nodes keep.
    QMap<QString, PersonData *> m_persons;
    // Records nothing shows yet (document handlers made them).
    QHash<QString, std::shared_ptr<PersonData>> m_unshown;
    // Model-less nodes that keep asked-for records until their profile comes.
    std::map<QString, std::unique_ptr<PersonNode>> m_holders;
    // Hashed: it is rebuilt for every member in the turn that builds the tree.
    QHash<QString, QString> m_departmentMap;
    std::unique_ptr<GroupRegistry> m_groups;
    GroupManager *m_groupManager = nullptr; // m_groups, when the group side made one
    std::unique_ptr<RecentManager> m_recentManager;
    std::unique_ptr<ContactsManager> m_contactsManager;
    std::unique_ptr<OrganizationManager> m_organizationManager;
    std::unique_ptr<PersonNode> m_ownNode;
    QString m_avatarPath;
    QString m_appImagePath;
    QString m_brandImagePath;
    QMap<QString, QImage> m_brandImages;
    QString m_userFolder;
    PresenceTracker *m_presence = nullptr;
    AvatarCache *m_avatars = nullptr;
    PictureDecodeService *m_pictures = nullptr;
    // Counts each user's avatar decodes: one overtaken by a newer picture is
    // dropped.
    QHash<QString, quint64> m_avatarTurns;
    std::unique_ptr<ProfileReader> m_profiles;
    UserListLoader *m_userLists = nullptr;
    OrgSyncLoader *m_orgSync = nullptr;
    std::unique_ptr<GroupPackets> m_groupPackets;
    std::unique_ptr<ContactPackets> m_contactPackets;
    QString m_unavailableReported; // the path last reported as unusable
    QSet<QString> m_signedPersons; // have a row, on this connection
};

#endif // DATAMANAGER_H
