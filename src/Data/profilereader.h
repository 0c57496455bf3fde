#ifndef PROFILEREADER_H
#define PROFILEREADER_H

#include "Data/Store/personrowstore.h"
#include "Data/rolerules.h"

#include <QByteArray>
#include <QString>
#include <QStringRef>
#include <QVector>

class DataManager;
class PersonData;
class QDomElement;

// One "u" entry of a user list: its attributes "s1" to "s18" and the
// description, the text of its first child when that child is an element.
// The attributes are kept in one UTF-8 text: a list of a whole company
// holds an allocation per person, not one per field, at half the size.
struct UserListEntry
{
    static constexpr int AttributeCount = 18;
    // The attributes the client reads, by number ("s1" is the id).
    enum Attribute {
        Id = 1,
        Name = 2,
        Head = 5,
        Tel = 7,
        Mobile = 8,
        ShortNumber = 9,
        Email = 10,
        Position = 11,
        Address = 12,
        SimpleSpell = 13,
        FullSpell = 14,
        Sex = 15,
        Birthday = 16,
        AccountState = 17,
        Brandid = 18,
    };
    quint32 present = 0; // bit n: "sn" was given
    QString description;
    bool hasDescription = false;

    bool has(int n) const { return present & (1u << n); }
    QString value(int n) const { return QString::fromUtf8(data(n), size(n)); }
    // The UTF-8 of attribute n.
    const char *data(int n) const { return m_texts.constData() + m_ends[n - 1]; }
    int size(int n) const { return int(m_ends[n] - m_ends[n - 1]); }
    // Takes the attributes by number (0 unused).
    void setValues(const QString (&values)[AttributeCount + 1]);
    void setValues(const QStringRef (&values)[AttributeCount + 1]);
    // Takes the UTF-8 of the attributes by number (0 unused).
    void setTexts(const char *const (&texts)[AttributeCount + 1], const int (&sizes)[AttributeCount + 1]);

private:
    QByteArray m_texts;
    // Where the text of each attribute ends in m_texts; m_ends[0] is 0.
    quint32 m_ends[AttributeCount + 1] = {};
};
// Its texts move with it: a list of a whole company grows without copies.
Q_DECLARE_TYPEINFO(UserListEntry, Q_MOVABLE_TYPE);

// A user list as it is applied: one of the plain shape is only checked and
// where each entry begins in its body noted, each entry read as it is
// applied; any other is read whole into entries.
struct ReadUserList
{
    QVector<int> starts;
    QVector<UserListEntry> entries;

    int size() const { return starts.isEmpty() ? entries.size() : starts.size(); }
};

// Reads the user-list (816), profile (205) and profile-change (206, 807)
// documents into the person records and the vel_User rows, hiding the
// contact fields the role rules do not let the user view.
class ProfileReader
{
public:
    explicit ProfileReader(DataManager *manager);

    // Reads the "u" entries of a user list; false, with no entries, when
    // the body is not well-formed. Touches nothing else, so it may run on
    // any thread.
    static bool parseUserList(const QByteArray &body, QVector<UserListEntry> *entries);
    // The same through the XML reader alone, the way parseUserList reads
    // any list not of the plain shape it reads straight from the bytes; the
    // two give the same entries where both read.
    static bool parseUserListByReader(const QByteArray &body, QVector<UserListEntry> *entries);
    // The list as it is applied; false, with nothing, when body is not
    // well-formed. May run on any thread.
    static bool readForApplying(const QByteArray &body, ReadUserList *list);
    // What the entries of a user list are written with, a slice of them at
    // a time: the rows' writer, and the rules every entry is judged by,
    // read once. Lives no longer than the caller's transaction.
    class UserRows
    {
    public:
        explicit UserRows(const ProfileReader &reader);
        // Writes the rows applied so far.
        void flush() { m_writer.flush(); }
        void add(const PersonRowStore::ListedRow &row) { m_writer.add(row); }

        bool isOwn(const QString &id) const { return id == m_ownId; }
        // Whether the rules let the user view that contact field of others.
        bool mayView(RoleRules::ContactFlag flag) const { return m_view[flag - 1]; }
        // What a field the rules hide holds instead.
        const QByteArray &hidden() const { return m_hidden; }

    private:
        PersonRowStore::ListWriter m_writer;
        QString m_ownId;
        bool m_view[4];
        QByteArray m_hidden; // what a field the rules hide holds instead
    };
    // Applies one entry to the user's record, if one exists, and row; the
    // caller holds the transaction. With rows, the row is written with the
    // slice's; without, now.
    void applyUserEntry(const UserListEntry &entry, UserRows *rows = nullptr);
    void readProfile(const QDomElement &root, const QString &id);
    // The profile items of 206 and 807; only 206 hides fields, only 807
    // carries a picture.
    void applyItems(const QString &id, const QByteArray &document, bool viewRule, bool withPicture);

    // "yyyy-MM-dd 00:00:00" of a birthday given in microseconds.
    static QString birthdayText(const QString &microseconds);
    // The same into text, for the years 1000 to 9999; the length written,
    // 0 outside them.
    static int birthdayChars(qint64 microseconds, char (&text)[20]);

private:
    // Reads a user list; with scan, one of the plain shape straight from its bytes.
    static bool readUserList(const QByteArray &body, QVector<UserListEntry> *entries, bool scan);
    // Tells an existing record what its new row holds; a kept name stays.
    void tellRecord(PersonData *record, const PersonRowStore::ListedRow &row, bool keepName, bool hasAccountState,
                    int accountState);
    bool isOwnUser(const QString &userId) const;
    // The value stored for a contact field of another user: hidden when the
    // role rules say so.
    QString viewed(const QString &userId, int flag, const QString &value) const;
    // The field bit a profile item key stands for, 0 for none; value turns
    // into what is stored (contact fields through the role rules when asked).
    int profileField(const QString &userId, const QString &key, QString &value, bool viewRule) const;

    DataManager *m_manager;
};

#endif // PROFILEREADER_H
