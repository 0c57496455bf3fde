#include "profilereader.h"

#include "basemodel.h"
#include "datamanager.h"
#include "persondata.h"
#include "personnode.h"
#include "userdatabase.h"
#include "Network/packet.h"

#include <QDateTime>
#include <QDomDocument>
#include <QLocale>
#include <QSqlQuery>
#include <QVector>

namespace {

// The fields one profile document changes, given to the record in one step.
struct ProfileChanges
{
    int mask = 0;
    QMap<int, QString> values;
    QVector<int> roles;

    void setField(int bit, const QString &value)
    {
        values.insert(bit, value);
        mask |= bit;
    }
    // A detail of the profile; bit 0 (not shown) is skipped.
    void setDetail(int bit, const QString &value)
    {
        if (bit == 0)
            return;
        setField(bit, value);
        roles << DetailsChangedRole;
    }
    void applyTo(PersonData *record) const
    {
        if (mask != 0)
            record->setDatas(mask, values);
        record->updateData(roles);
    }
};

QDomElement documentElement(const QByteArray &body)
{
    QDomDocument document;
    document.setContent(body);
    return document.documentElement();
}

} // namespace

ProfileReader::ProfileReader(DataManager *manager)
    : m_manager(manager)
{
}

bool ProfileReader::isOwnUser(const QString &userId) const
{
    const PersonNode *own = m_manager->ownNode();
    return userId == (own ? own->id() : m_manager->ownUserId());
}

void ProfileReader::applyItems(Packet *packet, bool viewRule, bool withPicture)
{
    const QString id = packet->parameterAt(0);
    PersonData *record = m_manager->findPersonData(id);
    if (!record)
        return;
    m_manager->dbtransaction();
    const QDomElement root = documentElement(packet->document());
    ProfileChanges changes;
    for (QDomElement item = root.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        if (item.tagName() != QLatin1String("i"))
            continue;
        const QString key = item.attribute(QStringLiteral("s1"));
        QString value = item.text();
        if (key == QLatin1String("NOTE")) {
            record->setNote(value);
            changes.roles << 0 << NoteRole;
            continue;
        }
        if (key == QLatin1String("PIC")) {
            if (withPicture) {
                m_manager->updatePixmap(record, value, true);
                changes.setField(PersonData::HeadField, value);
            }
            continue;
        }
        // The value may come back masked.
        const int bit = profileField(id, key, value, viewRule);
        changes.setDetail(bit, value);
    }
    changes.applyTo(record);
    m_manager->dbcommit();
}

QString ProfileReader::birthdayText(const QString &microseconds)
{
    qint64 ms = microseconds.toLongLong() / 1000;
    if (QLocale().language() != QLocale::Chinese)
        ms += 8 * 3600 * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

QString ProfileReader::viewed(const QString &userId, int flag, const QString &value) const
{
    if (isOwnUser(userId) || m_manager->m_profileView[flag - 1])
        return value;
    return DataManager::tr("Can not preview");
}

int ProfileReader::profileField(const QString &userId, const QString &key, QString &value, bool viewRule) const
{
    // Contact fields carry the flag the role rules know them by.
    struct Field { const char *key; int bit; int viewFlag; };
    static const Field fields[] = {
        {"EMAIL", PersonData::EmailField, 3},
        {"JOB", PersonData::PositionField, 0},
        {"MOBILE", PersonData::MobileField, 1},
        {"OPHONE", PersonData::TelField, 2},
        {"ROOMNUM", PersonData::AddressField, 4},
        {"SEX", PersonData::SexField, 0},
    };
    for (const Field &field : fields) {
        if (key != QLatin1String(field.key))
            continue;
        if (viewRule && field.viewFlag != 0)
            value = viewed(userId, field.viewFlag, value);
        return field.bit;
    }
    if (key == QLatin1String("BIRTHDAY")) {
        value = birthdayText(value);
        return PersonData::BirthdayField;
    }
    return 0;
}

void ProfileReader::readUserList(const QDomElement &root)
{
    m_manager->dbtransaction();
    // A new row starts as a normal account of no known sex and site; the
    // update then writes only what the entry carries, so columns stored
    // earlier (the site among them) survive a list that leaves them out.
    const bool open = m_manager->userDatabase()->isOpen();
    QSqlQuery insert(m_manager->userDatabase()->database());
    if (open) {
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO vel_User (User_ID, SSID, Sex, Account_state) "
                                      "VALUES (?, '', 0, 1)"));
    }
    QSqlQuery update(m_manager->userDatabase()->database());
    QString updateText;

    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() || node.nodeName() != QLatin1String("u"))
            continue;
        const QDomElement entry = node.toElement();
        const QString id = entry.attribute(QStringLiteral("s1"));
        if (id.isEmpty())
            continue;
        auto has = [&entry](const char *name) { return entry.hasAttribute(QLatin1String(name)); };
        auto value = [&entry](const char *name) { return entry.attribute(QLatin1String(name)); };

        PersonData *record = m_manager->bareRecord(id);

        // Column name and value, in the table's order, of what the entry carries.
        QVector<QPair<const char *, QVariant>> columns;
        const QString name = value("s2");
        const bool keepName = name.isEmpty() && !record->name().isEmpty();
        if (has("s2") && !keepName)
            columns.append({"Name", name});
        if (has("s11"))
            columns.append({"Position", value("s11")});
        if (has("s7"))
            columns.append({"Tel", viewed(id, 2, value("s7"))});
        if (has("s9"))
            columns.append({"Short_Number", value("s9")});
        if (has("s12"))
            columns.append({"Address", viewed(id, 4, value("s12"))});
        if (has("s8"))
            columns.append({"Mobile", viewed(id, 1, value("s8"))});
        if (has("s10"))
            columns.append({"Email", viewed(id, 3, value("s10"))});
        if (has("s5"))
            columns.append({"Head", value("s5")});
        const QDomNode first = entry.firstChild();
        const QString description = first.isElement() ? first.toElement().text() : QString();
        if (first.isElement())
            columns.append({"\"DESC\"", description});
        if (has("s16"))
            columns.append({"Birthday", birthdayText(value("s16"))});
        if (has("s14"))
            columns.append({"Full_Spell", value("s14")});
        if (has("s13"))
            columns.append({"Simple_Spell", value("s13")});
        if (has("s15"))
            columns.append({"Sex", value("s15").isEmpty() ? 0 : value("s15").toInt()});
        if (has("s17"))
            columns.append({"Account_state", value("s17").isEmpty() ? 1 : value("s17").toInt()});
        if (has("s18"))
            columns.append({"brandid", value("s18")});

        if (!keepName && name != record->name())
            record->setName(name);
        if (!description.isEmpty())
            record->setNote(description);
        if (!value("s5").isEmpty())
            m_manager->updatePixmap(record, value("s5"), true);
        if (!value("s18").isEmpty())
            record->setBrandid(value("s18"));
        if (has("s17"))
            record->setAccountState(value("s17").isEmpty() ? 1 : value("s17").toInt());
        record->updateData({0});

        if (!open)
            continue;
        insert.addBindValue(id);
        insert.exec();
        if (columns.isEmpty())
            continue;
        QStringList assignments;
        for (const auto &column : qAsConst(columns))
            assignments.append(QLatin1String(column.first) + QLatin1String(" = ?"));
        const QString text = QStringLiteral("UPDATE vel_User SET %1 WHERE User_ID = ?")
                                 .arg(assignments.join(QLatin1String(", ")));
        // Entries of one list nearly always carry the same attributes.
        if (text != updateText) {
            update.prepare(text);
            updateText = text;
        }
        for (const auto &column : qAsConst(columns))
            update.addBindValue(column.second);
        update.addBindValue(id);
        update.exec();
    }
    insert.finish();
    update.finish();
    m_manager->dbcommit();
}

void ProfileReader::readProfile(const QDomElement &root, const QString &id)
{
    m_manager->dbtransaction();
    PersonData *record = m_manager->bareRecord(id);
    ProfileChanges changes;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() || node.nodeName() != QLatin1String("i"))
            continue;
        const QDomElement item = node.toElement();
        const QString key = item.attribute(QStringLiteral("s1"));
        // The parser has decoded the text; decoding again would turn a
        // literal "&lt;" into "<".
        QString value = item.text();
        if (key == QLatin1String("NAME")) {
            record->setName(value);
            changes.roles << 0;
            continue;
        }
        if (key == QLatin1String("NOTE")) {
            record->setNote(value);
            changes.roles << NoteRole;
            continue;
        }
        // The value may come back masked.
        const int bit = profileField(id, key, value, true);
        changes.setDetail(bit, value);
    }
    changes.applyTo(record);
    m_manager->dbcommit();
}
