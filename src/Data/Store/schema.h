#ifndef SCHEMA_H
#define SCHEMA_H

// Which store owns a table: it holds the table's SQL, reads and writes, and
// everything else asks it. The message tables' stores are reached through
// MessageStore, which only adds what spans several of them.
//   vel_Msg              PersonMessageStore
//   vel_Msg_Group        GroupMessageStore
//   vel_Group_Top        GroupTopStore
//   vel_Msg_Bulk         BulkMessageStore
//   vel_Msg_Attach       AttachmentStore
//   vel_Msg_MultiDevice  MultiDeviceStore
//   vel_Msg_App          NoticeStore
//   vel_Msg_Verify       VerifyMessageStore
//   vel_Collection_Msg   CollectionStore
//   vel_User_Face        UserFaceStore
//   vel_Recent_Contact   RecentStore
//   vel_Group            GroupStore
//   vel_GroupShare       GroupShareStore
//   vel_Org              OrganizationStore
//   vel_User_Relation    OrganizationStore
//   vel_User             PersonRowStore
//   User_Setting         UserSettingStore (the file of saved accounts)

#include <QSqlDatabase>
#include <QVector>

// The tables of a SQLite file as an ordered list of steps; PRAGMA
// user_version counts the steps a file has taken. Files from before the
// count (version 0) may hold any earlier state of the tables, so every step
// can run on tables that already exist: creations are "IF NOT EXISTS" and a
// column is added only when it is missing. Rows are never dropped.
class Schema
{
public:
    struct Column
    {
        const char *table;
        const char *name;
        const char *definition;
    };
    struct Step
    {
        QVector<const char *> statements;
        QVector<Column> columns;
    };

    // The per-user database: directory, groups, recent conversations and
    // messages.
    static const Schema &userDatabase();
    // The file of saved accounts.
    static const Schema &settingsFile();

    int version() const { return m_steps.size(); }
    // The file's step count; -1 when it cannot be read.
    static int version(const QSqlDatabase &db);

    // Takes the file through the steps it lacks, up to target (all by
    // default), each step in a transaction of its own with its new count. A
    // file of a later version is left alone. False when a step failed (and
    // was logged); the steps before it stay.
    bool upgrade(QSqlDatabase db, int target = -1) const;

private:
    explicit Schema(QVector<Step> steps);
    static bool runStep(QSqlDatabase &db, const Step &step);

    QVector<Step> m_steps;
};

#endif // SCHEMA_H
