/*
 * Keeps the emoticon table, the login in use and the message tables, and gives access to the chat
 * pages of the conversations tab. Database writes all go through run(), which reports no failure,
 * so openDatabase() has to create the tables before rows are added; otherwise the rows are lost
 * silently. The message ids in m_pending decide which unsent rows survive a relogin. Page methods
 * go through the static tab pointer and return null while there is no tab, and the methods that
 * switch chats end by emitting sgnSetChat.
 */
#include "chatmanager.h"

#include "Chat/boardchatwidget.h"
#include "Chat/Bulk/bulkchatwidget.h"
#include "Chat/groupchatdialog.h"
#include "Chat/personchatdialog.h"
#include "Chat/verifychatdialog.h"
#include "Data/datamanager.h"
#include "Network/loginvalues.h"
#include "Workstation/maindialog.h"
#include "Workstation/tabwidget_recent.h"
#include "velapplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSqlQuery>
#include <QStringList>
#include <QTimerEvent>
#include <QVariant>

namespace {

// In the order of their pictures: the code at position N shows ":/images/Chat/N.png".
const char *const emoticonCodes[] = {
    QT_TRANSLATE_NOOP("ChatManager", "/:wx"),     QT_TRANSLATE_NOOP("ChatManager", "/:dx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:ka"),     QT_TRANSLATE_NOOP("ChatManager", "/:tp"),
    QT_TRANSLATE_NOOP("ChatManager", "/:cy"),     QT_TRANSLATE_NOOP("ChatManager", "/:hx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:pz"),     QT_TRANSLATE_NOOP("ChatManager", "/:bx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:sq"),     QT_TRANSLATE_NOOP("ChatManager", "/:fn"),
    QT_TRANSLATE_NOOP("ChatManager", "/:wq"),     QT_TRANSLATE_NOOP("ChatManager", "/:ng"),
    QT_TRANSLATE_NOOP("ChatManager", "/:lb"),     QT_TRANSLATE_NOOP("ChatManager", "/:tk"),
    QT_TRANSLATE_NOOP("ChatManager", "/:jiong"),  QT_TRANSLATE_NOOP("ChatManager", "/:sm"),
    QT_TRANSLATE_NOOP("ChatManager", "/:tu"),     QT_TRANSLATE_NOOP("ChatManager", "/:heix"),
    QT_TRANSLATE_NOOP("ChatManager", "/:han"),    QT_TRANSLATE_NOOP("ChatManager", "/:kh"),
    QT_TRANSLATE_NOOP("ChatManager", "/:hj"),     QT_TRANSLATE_NOOP("ChatManager", "/:yx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kb"),     QT_TRANSLATE_NOOP("ChatManager", "/:ot"),
    QT_TRANSLATE_NOOP("ChatManager", "/:bk"),     QT_TRANSLATE_NOOP("ChatManager", "/:zj"),
    QT_TRANSLATE_NOOP("ChatManager", "/:xu"),     QT_TRANSLATE_NOOP("ChatManager", "/:kl"),
    QT_TRANSLATE_NOOP("ChatManager", "/:yw"),     QT_TRANSLATE_NOOP("ChatManager", "/:sj"),
    QT_TRANSLATE_NOOP("ChatManager", "/:se"),     QT_TRANSLATE_NOOP("ChatManager", "/:tq"),
    QT_TRANSLATE_NOOP("ChatManager", "/:aw"),     QT_TRANSLATE_NOOP("ChatManager", "/:sb"),
    QT_TRANSLATE_NOOP("ChatManager", "/:bz"),     QT_TRANSLATE_NOOP("ChatManager", "/:tx"),
    QT_TRANSLATE_NOOP("ChatManager", "/:fh"),     QT_TRANSLATE_NOOP("ChatManager", "/:dm"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kx"),     QT_TRANSLATE_NOOP("ChatManager", "/:lt"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kun"),    QT_TRANSLATE_NOOP("ChatManager", "/:shuai"),
    QT_TRANSLATE_NOOP("ChatManager", "/:ax"),     QT_TRANSLATE_NOOP("ChatManager", "/:xs"),
    QT_TRANSLATE_NOOP("ChatManager", "/:hua"),    QT_TRANSLATE_NOOP("ChatManager", "/:dg"),
    QT_TRANSLATE_NOOP("ChatManager", "/:lw"),     QT_TRANSLATE_NOOP("ChatManager", "/:ch"),
    QT_TRANSLATE_NOOP("ChatManager", "/:yew"),    QT_TRANSLATE_NOOP("ChatManager", "/:ty"),
    QT_TRANSLATE_NOOP("ChatManager", "/:kf"),     QT_TRANSLATE_NOOP("ChatManager", "/:ws"),
    QT_TRANSLATE_NOOP("ChatManager", "/:qiang"),  QT_TRANSLATE_NOOP("ChatManager", "/:ruo"),
    QT_TRANSLATE_NOOP("ChatManager", "/:sl"),     QT_TRANSLATE_NOOP("ChatManager", "/:ok"),
    QT_TRANSLATE_NOOP("ChatManager", "/:rmb"),    QT_TRANSLATE_NOOP("ChatManager", "/:yy"),
};

// Tables in the order a login creates them; a CREATE of an existing table or
// index, or an ALTER adding a column that exists, fails without effect.
const char *const messageTables[] = {
    "DROP TABLE vel_Group_Top",
    "CREATE TABLE IF NOT EXISTS vel_Group_Top (Group_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Type int)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_App (User_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), Msg_State int, "
    "Receive_Id Image, App_ID varchar(20))",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Verify (User_ID varchar(50), User_Name varchar(50), "
    "Msg_ID uniqueidentifier, Send_Time datetime, Msg_Content Image, Msg_State int, "
    "Group_ID varchar(50), Type int, Msg_Sender int)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Bulk (User_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), Msg_Sender bool, "
    "Msg_State int, Msg_Flag int, Receive_Id Image, Attachments Image, DataPath Image)",
    "CREATE TABLE IF NOT EXISTS vel_Msg (User_ID varchar(50), Msg_ID uniqueidentifier, "
    "Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), Msg_Sender bool, "
    "Msg_State int, Msg_Flag int, Msg_Type int, Receive_Id Image)",
    "ALTER TABLE vel_Msg ADD Attachments Image",
    "ALTER TABLE vel_Msg ADD DataPath Image",
    "ALTER TABLE vel_Msg ADD PlatForm int",
    "CREATE INDEX PK_vel_Msg_1 ON vel_Msg (User_ID)",
    "CREATE INDEX PK_vel_Msg_2 ON vel_Msg (Send_Time)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Group (Group_ID varchar(50), Group_Name varchar(50), "
    "Msg_ID uniqueidentifier, Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), "
    "Msg_Sender bool, Msg_State int, Msg_Flag int, Sender_ID varchar(50), Sender_Name varchar(50))",
    "ALTER TABLE vel_Msg_Group ADD Msg_Type int",
    "ALTER TABLE vel_Msg_Group ADD PlatForm int",
    "CREATE INDEX PK_vel_Msg_Group_1 ON vel_Msg_Group (Group_ID)",
    "CREATE INDEX PK_vel_Msg_Group_2 ON vel_Msg_Group (Send_Time)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_Attach (File_Name varchar(255) COLLATE NOCASE, "
    "File_Size bigint, MSG_ID varchar(50), Local_Path varchar(255), File_Source int)",
    "CREATE TABLE IF NOT EXISTS vel_User_Face (Face_Guid varchar(50) COLLATE NOCASE PRIMARY KEY, "
    "Face_Id varchar(255), File_Path varchar(255), Add_Time datetime)",
    "CREATE TABLE IF NOT EXISTS vel_Msg_MultiDevice (Msg_ID varchar(50) COLLATE NOCASE PRIMARY KEY, "
    "PlatForm int, Send_Time datetime, Msg_Content Image, DataPath Image, Msg_Sender bool, "
    "Folder_Name Image)",
    "CREATE TABLE IF NOT EXISTS vel_Collection_Msg (Msg_ID varchar(50) COLLATE NOCASE PRIMARY KEY, "
    "Sender_ID varchar(50), Sender_Name varchar(50), Source varchar(50), Create_Time datetime, "
    "Msg_Flag int, Msg_Type int, Msg_Content Image, Save_path varchar(50))",
};

// Fixed-width fields from year down to milliseconds make the stored text sort in time order, which
// ORDER BY Send_Time in addGroupTop() relies on. An example is "2024-03-05 09:07:02.045". An
// invalid time gives an empty text.
QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The Msg_Sender columns hold these words as text, not 1 and 0, so a query on them has to compare
// with the same words.
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Runs one statement with its values bound in order; the result is not needed.
void run(const QString &statement, const QVariantList &values = {})
{
    // Without a connection argument the query uses Qt's default database connection.
    QSqlQuery query;
    // A failure is dropped here and after exec() alike. That lets the table list run again at each
    // login, where dropping a missing table or adding an existing column is expected to fail.
    if (!query.prepare(statement))
        return;
    // Values meet the question marks by position alone. A new column has to be added at the same
    // place in the caller's column list and value list, plus one more question mark.
    for (const QVariant &value : values) {
        // A null text would be stored as NULL, which no "= ?" finds again.
        if (value.userType() == QMetaType::QString && value.toString().isNull())
            query.addBindValue(QStringLiteral(""));
        else
            query.addBindValue(value);
    }
    query.exec();
}

// May be null; callers test it and then run their statements without an explicit transaction.
DataManager *hub()
{
    return DataManager::instance();
}

} // namespace

ChatManager::ChatManager(QObject *parent)
    : QObject(parent)
{
    int position = 0;
    for (const char *code : emoticonCodes) {
        // The position becomes the picture number: "/:wx" gets 0.png, "/:dx" 1.png and "/:ka"
        // 2.png. A code put in the middle of the array would shift the picture of each one after
        // it. The name stays empty until fillEmoticonNames() runs below.
        m_emoticonMap.insert(QLatin1String(code),
                             qMakePair(QStringLiteral(":/images/Chat/%1.png").arg(position), QString()));
        ++position;
    }
    fillEmoticonNames();
    // The translations are installed after the application object, and so
    // this engine, exists: the names follow every change of language.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

ChatManager::~ChatManager() = default;

void ChatManager::fillEmoticonNames()
{
    // The key is the untranslated source text, so each run translates from the original and not
    // from the name of the previous language. Where no translation is found, Qt returns the source
    // text and the name is the code itself.
    for (auto it = m_emoticonMap.begin(); it != m_emoticonMap.end(); ++it)
        it.value().second = QCoreApplication::translate("ChatManager", it.key().toLatin1().constData());
}

bool ChatManager::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too, and widgets get a
    // LanguageChange of their own. The test on watched limits the refill to the application's
    // event.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        fillEmoticonNames();
    // The base class returns false, so the event goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

// Only the pointer is kept, so the values must stay alive as long as they are set here. Null
// brings back the application's own login values.
void ChatManager::setLoginValues(const LoginValues *values)
{
    m_login = values;
}

// Values set by setLoginValues() win over those of the application object. The result is null only
// when neither exists, so callers have to test it.
const LoginValues *ChatManager::loginValues() const
{
    if (m_login)
        return m_login;
    VelApplication *app = VelApplication::instance();
    return app ? &app->loginValues() : nullptr;
}

// Empty without login values, so a comparison with it also matches an empty id.
QString ChatManager::ownUserId() const
{
    const LoginValues *values = loginValues();
    return values ? values->userId : QString();
}

// --- message tables ----------------------------------------------------------

bool ChatManager::openDatabase()
{
    const LoginValues *values = loginValues();
    // Without a site id nothing is touched: no table is created and no message state changes.
    if (!values || values->siteId.isEmpty())
        return false;

    DataManager *data = hub();
    if (data)
        data->dbtransaction();
    // The order matters: an ALTER or CREATE INDEX needs its table from an earlier entry. The first
    // entry drops vel_Group_Top, so the rows written by addGroupTop() do not outlast the next
    // login, while the other tables keep theirs.
    for (const char *statement : messageTables)
        run(QLatin1String(statement));

    // A message still on the wire at a relogin may yet be acknowledged; only
    // sends that nobody waits for any more have failed.
    QStringList marks;
    // One question mark and one bound id for each pending message. The two lists have to grow
    // together, or the binding no longer fits the statement.
    QVariantList waiting;
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it) {
        marks.append(QStringLiteral("?"));
        waiting.append(it.key());
    }
    // With two pending ids the added text is " AND (Msg_ID IS NULL OR Msg_ID NOT IN (?,?))". The
    // IS NULL part is needed because NULL NOT IN (...) is not true in SQL, and a row without an id
    // would stay in state 2. With nothing pending no condition is added and each row in state 2
    // becomes 3.
    const QString exempt = marks.isEmpty()
        ? QString()
        : QStringLiteral(" AND (Msg_ID IS NULL OR Msg_ID NOT IN (%1))").arg(marks.join(QLatin1Char(',')));
    // A pending id may belong to either table, so both updates get the same exemption and the same
    // bound ids.
    run(QStringLiteral("UPDATE vel_Msg SET Msg_State = 3 WHERE Msg_State = 2") + exempt, waiting);
    run(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = 3 WHERE Msg_State = 2") + exempt, waiting);

    if (data)
        data->dbcommit();
    // True says that there was a login with a site id; it does not tell whether each statement
    // succeeded.
    return true;
}

// The value list follows the columns, not the parameters: msgFlag is bound before msgType although
// it comes later in the signature. Both are int, so the compiler would not notice a swap. The
// table has no unique key on Msg_ID, so a second call with the same id stores a second row.
void ChatManager::addLog(const QString &userId, QString msgId, const QDateTime &time,
                         const QString &content, const QString &subject, bool own,
                         ChatManager::msg_state state, int msgType, const QString &receivers,
                         const QString &attachments, int msgFlag, QString dataPath, int platform)
{
    run(QStringLiteral("INSERT INTO vel_Msg (User_ID, Msg_ID, Send_Time, Msg_Content, Msg_Subject, "
                       "Msg_Sender, Msg_State, Msg_Flag, Msg_Type, Receive_Id, Attachments, DataPath, "
                       "PlatForm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {userId, msgId, timeText(time), content, subject, boolText(own), int(state), msgFlag, msgType,
         receivers, attachments, dataPath, platform});
}

// As in addLog(), the binding order differs from the signature: the sender's id and name come
// after the flag here. The group and sender names are stored in each row as they were passed.
void ChatManager::addGroupLog(const QString &groupId, const QString &groupName, QString msgId,
                              const QDateTime &time, const QString &content, const QString &subject,
                              bool own, ChatManager::msg_state state, const QString &senderId,
                              const QString &senderName, int msgFlag, int msgType, int platform)
{
    run(QStringLiteral("INSERT INTO vel_Msg_Group (Group_ID, Group_Name, Msg_ID, Send_Time, "
                       "Msg_Content, Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Sender_ID, "
                       "Sender_Name, Msg_Type, PlatForm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {groupId, groupName, msgId, timeText(time), content, subject, boolText(own), int(state), msgFlag,
         senderId, senderName, msgType, platform});
}

// Has neither a type nor a platform to store, because vel_Msg_Bulk has no such columns.
void ChatManager::addBulkLog(const QString &userId, QString msgId, const QDateTime &time,
                             const QString &content, const QString &subject, bool own,
                             ChatManager::msg_state state, const QString &receivers,
                             const QString &attachments, int msgFlag, QString dataPath)
{
    run(QStringLiteral("INSERT INTO vel_Msg_Bulk (User_ID, Msg_ID, Send_Time, Msg_Content, "
                       "Msg_Subject, Msg_Sender, Msg_State, Msg_Flag, Receive_Id, Attachments, DataPath) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {userId, msgId, timeText(time), content, subject, boolText(own), int(state), msgFlag, receivers,
         attachments, dataPath});
}

// The size is converted to signed because SQLite integers are signed 64-bit. File_Source is 0 for
// a file the user sent and 1 for one received.
void ChatManager::addFileLog(const QString &fileName, quint64 size, QString msgId,
                             const QString &localPath, bool sentByUser)
{
    run(QStringLiteral("INSERT INTO vel_Msg_Attach (File_Name, File_Size, MSG_ID, Local_Path, "
                       "File_Source) VALUES (?, ?, ?, ?, ?)"),
        {fileName, qint64(size), msgId, localPath, sentByUser ? 0 : 1});
}

// Adds a row to a group's short list, first making room: at five stored rows the oldest goes, and
// a new row of type 1 also removes the earlier row of type 1. Rows of other groups do not count
// towards the five.
void ChatManager::addGroupTop(const QString &groupId, const QString &msgId, QString content,
                              const QDateTime &time, int type)
{
    QList<QPair<QString, int>> rows;
    {
        // The block ends the SELECT before the writes begin; the rest works on the copied rows,
        // oldest first.
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT Msg_ID, Type FROM vel_Group_Top WHERE Group_ID = ? "
                                     "ORDER BY Send_Time ASC"));
        query.addBindValue(groupId);
        if (query.exec()) {
            while (query.next())
                rows.append(qMakePair(query.value(0).toString(), query.value(1).toInt()));
        }
    }

    DataManager *data = hub();
    if (data)
        data->dbtransaction();
    const QString remove = QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ?");
    // With five rows stored, the oldest is deleted and the new one makes five again. takeFirst()
    // also removes it from the list, so the search below does not delete it twice.
    if (rows.size() >= 5)
        run(remove, {rows.takeFirst().first});
    if (type == 1) {
        // A new pinned message replaces the previous one.
        for (const auto &row : qAsConst(rows)) {
            // One hit is enough, since this step runs at each insert of type 1 and so keeps a
            // group from gathering a second such row.
            if (row.second == 1) {
                run(remove, {row.first});
                break;
            }
        }
    }
    run(QStringLiteral("INSERT INTO vel_Group_Top (Group_ID, Msg_ID, Send_Time, Msg_Content, Type) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {groupId, msgId, timeText(time), content, type});
    if (data)
        data->dbcommit();
}

// Face_Guid is a primary key that ignores case. Adding a known guid again, even in other letter
// case, fails inside run() and the first row stays as it was.
void ChatManager::addFaceLog(const QString &faceGuid, const QString &faceId, const QString &filePath,
                             const QDateTime &addTime)
{
    run(QStringLiteral("INSERT INTO vel_User_Face (Face_Guid, Face_Id, File_Path, Add_Time) "
                       "VALUES (?, ?, ?, ?)"),
        {faceGuid, faceId, filePath, timeText(addTime)});
}

// Msg_ID is the primary key here, so a message already recorded keeps its first row and the second
// insert has no effect.
void ChatManager::addMultiDeviceLog(QString msgId, int platform, const QDateTime &time,
                                    const QString &content, const QString &dataPath, bool own,
                                    QString folderName)
{
    run(QStringLiteral("INSERT INTO vel_Msg_MultiDevice (Msg_ID, PlatForm, Send_Time, Msg_Content, "
                       "DataPath, Msg_Sender, Folder_Name) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {msgId, platform, timeText(time), content, dataPath, boolText(own), folderName});
}

void ChatManager::addCollectionMsgLog(QString msgId, QString senderId, QString senderName,
                                      QString source, const QDateTime &createTime, int msgFlag,
                                      int msgType, const QString &content, const QString &savePath)
{
    {
        QSqlQuery query;
        // A message already collected is left alone. Without this lookup the INSERT OR REPLACE
        // below would overwrite the row, including a Save_path set since. The column ignores case,
        // so ids differing only in letter case count as the same message.
        query.prepare(QStringLiteral("SELECT 1 FROM vel_Collection_Msg WHERE Msg_ID = ?"));
        query.addBindValue(msgId);
        if (query.exec() && query.next())
            return;
    }
    run(QStringLiteral("INSERT OR REPLACE INTO vel_Collection_Msg (Msg_ID, Sender_ID, Sender_Name, "
                       "Source, Create_Time, Msg_Flag, Msg_Type, Msg_Content, Save_path) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {msgId, senderId, senderName, source, timeText(createTime), msgFlag, msgType, content, savePath});
}

void ChatManager::sqlUpdateState(QString msgId, ChatManager::msg_state state)
{
    // Exact comparison: the column's declared type gives it no collation.
    run(QStringLiteral("UPDATE vel_Msg SET Msg_State = ? WHERE Msg_ID = ?"), {int(state), msgId});
}

// Touches group messages only, as sqlUpdateState() touches only vel_Msg; the caller has to know
// which table holds the id. An id that is not found changes nothing and is not reported.
void ChatManager::sqlUpdateGroupState(QString msgId, ChatManager::msg_state state)
{
    run(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = ? WHERE Msg_ID = ?"), {int(state), msgId});
}

// The notice takes the place of both content and subject, so the original text is gone from the
// row. WHERE still sees the old id, but afterwards the id is empty: a late sqlUpdateState() for
// that message finds no row and cannot undo state -1.
void ChatManager::sqlWidthDrawState(QString msgId, const QString &notice)
{
    run(QStringLiteral("UPDATE vel_Msg SET Msg_State = -1, Msg_Content = ?, Msg_Subject = ?, "
                       "Msg_ID = '' WHERE Msg_ID = ?"),
        {notice, notice, msgId});
}

void ChatManager::sqlWithDrawGroupState(QString msgId, const QString &notice)
{
    run(QStringLiteral("UPDATE vel_Msg_Group SET Msg_State = -1, Msg_Content = ?, Msg_Subject = ?, "
                       "Msg_ID = '' WHERE Msg_ID = ?"),
        {notice, notice, msgId});
    // The list above the group's messages holds its own copy of the text, so the withdrawn message
    // has to be removed there as well.
    run(QStringLiteral("DELETE FROM vel_Group_Top WHERE Msg_ID = ?"), {msgId});
}

// --- chat pages ----------------------------------------------------------------

PersonChatDialog *ChatManager::getPersonChatWidget(const QString &userId)
{
    // The tab pointer is null while the conversations tab does not exist. The five lookups share
    // this form, so their callers must be ready for null.
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    return tab ? tab->getPersonDialog(userId) : nullptr;
}

GroupChatDialog *ChatManager::getGroupChatWidget(const QString &groupId)
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    return tab ? tab->getGroupDialog(groupId) : nullptr;
}

BulkChatWidget *ChatManager::getBulkChatWidget(QString bulkId)
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    return tab ? tab->getBulkDialog(bulkId) : nullptr;
}

BoardChatWidget *ChatManager::getBoardChatWidget(const QString &boardId)
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    return tab ? tab->getBoardDialog(boardId) : nullptr;
}

VerifyChatDialog *ChatManager::getVerifyChatWidget(const QString &verifyId)
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    return tab ? tab->getVerifyDialog(verifyId) : nullptr;
}

PersonChatDialog *ChatManager::openPersonChatWidget(const QString &userId)
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    if (!tab)
        return nullptr;
    // The page is created first and then fetched by its id, because the result of CreateChat() is
    // not used here. The lookup decides what the caller gets, so the other open methods follow the
    // same two steps.
    tab->CreateChat(BaseNode::Person, userId);
    return tab->getPersonDialog(userId);
}

GroupChatDialog *ChatManager::openGroupChatWidget(const QString &groupId)
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    if (!tab)
        return nullptr;
    tab->CreateChat(BaseNode::Group, groupId);
    return tab->getGroupDialog(groupId);
}

BulkChatWidget *ChatManager::openBulkChatWidget(const QString &bulkId)
{
    tabWidget_Recent *tab = tabWidget_Recent::m_recent;
    if (!tab)
        return nullptr;
    tab->CreateChat(BaseNode::Bulk, bulkId);
    return tab->getBulkDialog(bulkId);
}

namespace {

void showConversationsTab()
{
    VelApplication *app = VelApplication::instance();
    // Tab 1 is the conversations tab. Without the application object or its main panel nothing
    // happens.
    if (MainDialog *panel = app ? app->mainDialog() : nullptr)
        panel->setCurrentTab(1);
}

} // namespace

void ChatManager::setCurrentChat(BaseNode::Type type, const QString &id)
{
    // There is no chat with oneself. Without login values the own id is empty, so an empty id is
    // ignored too.
    if (id == ownUserId())
        return;
    showConversationsTab();
    emit sgnSetChat(type, id);
}

void ChatManager::createBulk(const QString &receivers)
{
    // A fresh id for each call gives each bulk message a page of its own and never reuses an open
    // one.
    const QString id = VelApplication::createUuid();
    BulkChatWidget *page = openBulkChatWidget(id);
    if (!page)
        return;
    // The receivers are filled in before the tab is shown and the signal sent, so listeners find a
    // complete page. Without a conversations tab the method has already returned and no signal
    // goes out.
    page->initSendUserListViewByResend(receivers);
    showConversationsTab();
    emit sgnSetChat(BaseNode::Bulk, id);
}

void ChatManager::createBulk(const QList<QModelIndex> &rows)
{
    const QString id = VelApplication::createUuid();
    BulkChatWidget *page = openBulkChatWidget(id);
    if (!page)
        return;
    // Same course as the text version, but the receivers come from the picked rows of a model.
    page->initSendUserListView(rows);
    showConversationsTab();
    emit sgnSetChat(BaseNode::Bulk, id);
}

// --- packets -----------------------------------------------------------------

void ChatManager::getPacket(Packet *packet, Packet *request)
{
    Q_UNUSED(packet)
    Q_UNUSED(request)
}

void ChatManager::requestFailed(Packet *request)
{
    Q_UNUSED(request)
}

void ChatManager::onForward(QByteArray data)
{
    Q_UNUSED(data)
}

void ChatManager::timerEvent(QTimerEvent *event)
{
    QObject::timerEvent(event);
}
