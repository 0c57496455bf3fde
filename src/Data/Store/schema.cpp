#include "schema.h"

#include "datalog.h"
#include "userdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The index is the meaning of a step: the one at index n takes a file from version n to n + 1.
Schema::Schema(QVector<Step> steps)
    : m_steps(std::move(steps))
{
}

// Seven steps, so a current file has version 7. Step 1 already creates ALWAYS_TOP, and step 2 then
// finds it present and adds it only to older tables. Step 3 drops each index before creating it
// because the name stays the same: IF NOT EXISTS alone would keep the old one-column index.
const Schema &Schema::userDatabase()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The steps hold bare pointers, which is sound because they point to string literals;
    // adjacent literals join into one statement, and a comma starts the next.
    static const Schema schema({
        // 1: the tables as the first counted files hold them.
        {{
             "CREATE TABLE IF NOT EXISTS vel_User ("
             "User_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Name varchar(255), SSID varchar(50), "
             "Position varchar(255), Tel varchar(50), Short_Number varchar(50), Address varchar(255), "
             "Mobile varchar(50), Email varchar(255), Head varchar(255), \"DESC\" varchar(255), "
             "Birthday datetime, Full_Spell varchar(50), Simple_Spell varchar(50), Sex int, "
             "Account_state int, brandid varchar(255))",
             "CREATE UNIQUE INDEX IF NOT EXISTS PK_vel_User_1 ON vel_User (User_ID)",
             "CREATE TABLE IF NOT EXISTS vel_Org ("
             "Org_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Name varchar(255), Head varchar(255), "
             "Parent_ID varchar(50), \"DESC\" varchar(255), Type int, Item_Index int, "
             "Simple_Spell varchar(50))",
             "CREATE TABLE IF NOT EXISTS vel_User_Relation ("
             "Parent_ID varchar(50) COLLATE NOCASE, Child_ID varchar(50), Item_Index int)",
             "CREATE TABLE IF NOT EXISTS vel_GroupShare ("
             "File_Web_ID varchar(50), Group_ID varchar(50), Group_SSID varchar(50), "
             "Local_Path varchar(255))",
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
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_1 ON vel_Msg (User_ID)",
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_2 ON vel_Msg (Send_Time)",
             // Acknowledgements, receipts and withdrawals find their row by
             // message id.
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_3 ON vel_Msg (Msg_ID)",
             "CREATE TABLE IF NOT EXISTS vel_Msg_Group (Group_ID varchar(50), Group_Name varchar(50), "
             "Msg_ID uniqueidentifier, Send_Time datetime, Msg_Content Image, Msg_Subject varchar(50), "
             "Msg_Sender bool, Msg_State int, Msg_Flag int, Sender_ID varchar(50), Sender_Name varchar(50))",
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_Group_1 ON vel_Msg_Group (Group_ID)",
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_Group_2 ON vel_Msg_Group (Send_Time)",
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_Group_3 ON vel_Msg_Group (Msg_ID)",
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
             "CREATE TABLE IF NOT EXISTS vel_Group (Group_ID varchar(50), "
             "Group_Name varchar(50), Group_Desc varchar(50), Owner_ID varchar(50), "
             "Owner_Name varchar(50), Create_Date datetime, Type int)",
             "CREATE TABLE IF NOT EXISTS vel_Recent_Contact ("
             "User_ID varchar(50) COLLATE NOCASE PRIMARY KEY, Contact_Date datetime, "
             "Recent_MSG varchar(50), Type int default '0', Msg_ID varchar(50), "
             "ALWAYS_TOP bool DEFAULT 'false')",
         },
         {}},
        // 2: the columns added since. The defaults are the texts that the
        // tables are read with, not SQLite's keyword false (which stores 0,
        // so rows written without the column would never match 'false').
        {{},
         {
             {"vel_Msg", "Attachments", "Image"},
             {"vel_Msg", "DataPath", "Image"},
             {"vel_Msg", "PlatForm", "int"},
             {"vel_Msg_Group", "Msg_Type", "int"},
             {"vel_Msg_Group", "PlatForm", "int"},
             {"vel_Group", "ShieldFlag", "bool DEFAULT 'false'"},
             {"vel_Recent_Contact", "ALWAYS_TOP", "bool DEFAULT 'false'"},
         }},
        // 3: a page of history walks one conversation newest first; the
        // conversation index also orders by time (and by id, or by row in
        // groups), so a page reads its rows in place instead of sorting the
        // whole conversation.
        {{
             "DROP INDEX IF EXISTS PK_vel_Msg_1",
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_1 ON vel_Msg (User_ID, Send_Time, Msg_ID)",
             "DROP INDEX IF EXISTS PK_vel_Msg_Group_1",
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_Group_1 ON vel_Msg_Group (Group_ID, Send_Time)",
         },
         {}},
        // 4: an application message is looked up by its id before it is
        // stored, so a repeated notice is not stored twice.
        {{
             "CREATE INDEX IF NOT EXISTS PK_vel_Msg_App_1 ON vel_Msg_App (Msg_ID)",
         },
         {}},
        // 5: a bulk message's body is kept with its first files; the
        // column counts the files it named past them.
        {{}, {{"vel_Msg_Bulk", "Dropped_Files", "int DEFAULT 0"}}},
        // 6: a person's departments are looked up by the person, for each
        // member row drawn and each profile shown.
        {{
             "CREATE INDEX IF NOT EXISTS PK_vel_User_Relation_1 ON vel_User_Relation (Child_ID)",
         },
         {}},
        // 7: each listed group's row is looked up, and the rows of groups
        // no longer listed deleted, by the group's id.
        {{
             "CREATE INDEX IF NOT EXISTS PK_vel_Group_1 ON vel_Group (Group_ID)",
         },
         {}},
    });
    return schema;
}

const Schema &Schema::settingsFile()
{
    // This list is counted apart from the user database's: its two steps make version 2, and
    // adding to one list leaves files of the other alone.
    static const Schema schema({
        {{"CREATE TABLE IF NOT EXISTS User_Setting ( Name varchar(255) "
          "COLLATE NOCASE PRIMARY KEY, Password varchar(255))"},
         {}},
        {{}, {{"User_Setting", "SavePasswd", "bool"}}},
    });
    return schema;
}

// SQLite reports 0 for a file whose count was never set, so 0 is a valid answer that means every
// step is due. Only a failed query or a missing row gives -1.
int Schema::version(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!UserDatabase::exec(query, QStringLiteral("PRAGMA user_version")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool Schema::upgrade(QSqlDatabase db, int target) const
{
    // A negative target, the default, means all steps. A larger one is cut to the list's length,
    // since the loop would otherwise read past the last step.
    if (target < 0 || target > version())
        target = version();
    int current = version(db);
    if (current < 0)
        return false;
    // current is both the file's count and the index of the next step. A file at 4 with a target
    // of 7 runs indexes 4, 5 and 6; a file at 9 enters no round, is left unchanged and counts as
    // success.
    for (; current < target; ++current) {
        // SQLite covers table changes and user_version by the transaction, so an interrupted step
        // leaves neither half its tables nor a raised count, and the next start tries it again.
        if (!db.transaction()) {
            qCWarning(lcData).noquote() << "schema step" << current + 1 << "not begun:" << db.lastError().text();
            return false;
        }
        QSqlQuery count(db);
        if (!runStep(db, m_steps.at(current))
            || !UserDatabase::exec(count, QStringLiteral("PRAGMA user_version = %1").arg(current + 1))) {
            db.rollback();
            return false;
        }
        // A commit that fails, for instance because the file is busy, can leave the transaction
        // open; the rollback ends it so that the connection is usable again.
        if (!db.commit()) {
            qCWarning(lcData).noquote() << "schema step" << current + 1 << "not kept:" << db.lastError().text();
            db.rollback();
            return false;
        }
    }
    return true;
}

// Opens no transaction itself: on false, part of the step may already have run, and the caller has
// to roll it back. Statements run before the columns, so a step may create a table and then extend
// it.
bool Schema::runStep(QSqlDatabase &db, const Step &step)
{
    QSqlQuery query(db);
    for (const char *statement : step.statements) {
        if (!UserDatabase::exec(query, QLatin1String(statement)))
            return false;
    }
    // SQLite's ADD has no "IF NOT EXISTS" and fails on a column that is there, so the table is
    // asked first. Table and column names cannot be bound and are put into the text; they come
    // from the fixed lists above.
    for (const Column &column : step.columns) {
        bool present = false;
        if (!UserDatabase::exec(query, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(column.table))))
            return false;
        // Value 1 of a table_info row is the column's name; case is ignored as SQLite ignores it
        // in names. Testing present first stops the walk at the match. A table that does not exist
        // gives no rows, so the ALTER is tried and its failure ends the step.
        while (!present && query.next())
            present = query.value(1).toString().compare(QLatin1String(column.name), Qt::CaseInsensitive) == 0;
        // The walk may have stopped with rows unread; this ends the read before the same query
        // object is used to alter that table.
        query.finish();
        // For the first column of step 2 the text becomes "ALTER TABLE vel_Msg ADD Attachments
        // Image". Rows already stored read the definition's default, or null where it names none.
        if (!present
            && !UserDatabase::exec(query, QStringLiteral("ALTER TABLE %1 ADD %2 %3")
                                              .arg(QLatin1String(column.table), QLatin1String(column.name),
                                                   QLatin1String(column.definition))))
            return false;
    }
    return true;
}
