#include "profilereader.h"

#include "basemodel.h"
#include "boundedname.h"
#include "boundedxml.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "rolerules.h"
#include "persondata.h"
#include "personnode.h"
#include "Data/Store/personrowstore.h"
#include "Network/fieldbounds.h"

#include <QDateTime>
#include <QDomDocument>
#include <QVector>
#include <QBuffer>
#include <QXmlStreamReader>

#include <algorithm>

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

// The text inside the element the reader has just entered, as the DOM
// gives it: whitespace-only runs between elements do not count. Leaves the
// reader on the element's end.
QString elementText(QXmlStreamReader &reader)
{
    QString text;
    for (int depth = 1; depth > 0 && !reader.atEnd();) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA() || !reader.isWhitespace())
                text += reader.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// The attributes of an entry by number, and which were given.
struct EntryAttributes
{
    QString values[UserListEntry::AttributeCount + 1];
    quint32 present = 0;
};

void readEntryAttributes(const QXmlStreamAttributes &attributes, EntryAttributes *entry)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        const QStringRef name = attribute.qualifiedName();
        if (name.size() < 2 || name.size() > 3 || name.at(0) != QLatin1Char('s'))
            continue;
        const QStringRef digits = name.mid(1);
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        const int n = digits.toInt();
        if (n < 1 || n > UserListEntry::AttributeCount || digits.at(0) == QLatin1Char('0'))
            continue;
        entry->values[n] = attribute.value().toString();
        entry->present |= 1u << n;
    }
}

// Takes the replaced characters out of the entry's texts; false when its
// user id carried one, as it then names nobody the server knows.
bool cleanEntry(EntryAttributes *attributes, QString *description)
{
    if (attributes->values[1].contains(BoundedXml::Replaced))
        return false;
    for (QString &value : attributes->values)
        value.remove(BoundedXml::Replaced);
    description->remove(BoundedXml::Replaced);
    return true;
}

QDomElement documentElement(const QByteArray &body)
{
    QDomDocument document;
    BoundedXml::setContent(document, body, lcData());
    return document.documentElement();
}

} // namespace

void UserListEntry::setValues(const QString (&values)[AttributeCount + 1])
{
    QByteArray texts[AttributeCount + 1];
    int size = 0;
    for (int n = 1; n <= AttributeCount; ++n) {
        texts[n] = values[n].toUtf8();
        size += texts[n].size();
    }
    m_texts.clear();
    m_texts.reserve(size);
    for (int n = 1; n <= AttributeCount; ++n) {
        m_texts += texts[n];
        m_ends[n] = quint32(m_texts.size());
    }
}

ProfileReader::ProfileReader(DataManager *manager)
    : m_manager(manager)
{
}

bool ProfileReader::isOwnUser(const QString &userId) const
{
    const PersonNode *own = m_manager->ownNode();
    return userId == (own ? own->id() : m_manager->ownUserId());
}

void ProfileReader::applyItems(const QString &id, const QByteArray &document, bool viewRule, bool withPicture)
{
    PersonData *record = m_manager->findPersonData(id);
    if (!record)
        return;
    m_manager->dbtransaction();
    const QDomElement root = documentElement(document);
    ProfileChanges changes;
    for (QDomElement item = root.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        if (item.tagName() != QLatin1String("i"))
            continue;
        const QString key = item.attribute(QStringLiteral("s1"));
        const QString text = item.text();
        QString value = FieldBounds::cut(text, FieldBounds::ProfileDetail);
        if (key == QLatin1String("NOTE")) {
            record->setNote(value);
            changes.roles << 0 << NoteRole;
            continue;
        }
        if (key == QLatin1String("PIC")) {
            // Judged whole: the cut path would name another file.
            if (!FieldBounds::picturePathFits(text)) {
                qCInfo(lcData) << "a picture path of" << text.size() << "characters is refused";
                continue;
            }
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
    // The server keeps a birthday as midnight of its own zone, UTC+8, whatever
    // the reader's zone or language.
    const qint64 ms = microseconds.toLongLong() / 1000 + 8LL * 3600 * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

QString ProfileReader::viewed(const QString &userId, int flag, const QString &value) const
{
    if (isOwnUser(userId) || m_manager->roleRules().profileView[flag - 1])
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

bool ProfileReader::parseUserList(const QByteArray &body, QVector<UserListEntry> *entries)
{
    entries->clear();
    int replaced = 0;
    const QByteArray text = BoundedXml::replaceForbidden(body, &replaced);
    // Room for every entry at once, rather than grown by copies of the list.
    entries->reserve(qMin(int(text.count("<u ")), FieldBounds::People));
    // Read through a device, the reader decodes a block at a time instead
    // of the whole document into one text twice its size.
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    UserListEntry entry;
    EntryAttributes attributes;
    bool inEntry = false;
    // Whether the entry's first child node (whitespace aside) was met.
    bool firstChild = false;
    int cleaned = 0;
    int refused = 0;
    int leftOut = 0;
    QString firstCleaned;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2 && reader.qualifiedName() == QLatin1String("u")) {
                entry = UserListEntry();
                attributes = EntryAttributes();
                // Past what any company has, the rest of the list is left out.
                inEntry = entries->size() < FieldBounds::People;
                leftOut += !inEntry;
                if (inEntry)
                    readEntryAttributes(reader.attributes(), &attributes);
                firstChild = false;
            } else if (depth == 3 && inEntry && !firstChild) {
                firstChild = true;
                entry.hasDescription = true;
                entry.description = elementText(reader);
                --depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2 && inEntry) {
                inEntry = false;
                const bool hadReplaced = replaced > 0
                    && (std::any_of(std::begin(attributes.values), std::end(attributes.values),
                                    [](const QString &value) { return value.contains(BoundedXml::Replaced); })
                        || entry.description.contains(BoundedXml::Replaced));
                if (hadReplaced && !cleanEntry(&attributes, &entry.description)) {
                    ++refused;
                } else {
                    if (hadReplaced && cleaned++ == 0)
                        firstCleaned = attributes.values[1];
                    entry.present = attributes.present;
                    entry.setValues(attributes.values);
                    entries->append(std::move(entry));
                }
            }
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth == 2 && (reader.isCDATA() || !reader.isWhitespace()))
                firstChild = true;
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            if (depth == 2)
                firstChild = true;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        entries->clear();
        return false;
    }
    // Once per list, with counts and an id: names and numbers are private.
    if (replaced > 0) {
        qCWarning(lcData).nospace() << "a user list carried " << replaced
                                    << " characters XML does not allow: " << cleaned
                                    << " people cleaned (the first: " << firstCleaned << "), " << refused
                                    << " left out for their id";
    }
    if (leftOut > 0) {
        qCWarning(lcData).nospace() << "a user list brought more than " << FieldBounds::People << " people: "
                                    << leftOut << " more left out";
    }
    return true;
}

void ProfileReader::applyUserEntry(const UserListEntry &entry)
{
    const QString id = entry.value(1);
    if (id.isEmpty())
        return;
    QString texts[UserListEntry::AttributeCount + 1];
    for (int n = 2; n <= UserListEntry::AttributeCount; ++n)
        texts[n] = entry.value(n);
    // A picture path past its bound is taken as not given.
    const bool pictureFits = FieldBounds::picturePathFits(texts[5]);
    auto has = [&entry, pictureFits](int n) { return entry.has(n) && (n != 5 || pictureFits); };
    // Every text of the entry, cut before it is stored or shown.
    auto value = [&texts](int n) { return FieldBounds::cut(texts[n], FieldBounds::ProfileDetail); };

    PersonData *record = m_manager->bareRecord(id);

    // Column name and value, in the table's order, of what the entry carries.
    QVector<QPair<const char *, QVariant>> columns;
    const QString name = BoundedName::name(value(2));
    const bool keepName = name.isEmpty() && !record->name().isEmpty();
    if (has(2) && !keepName)
        columns.append({"Name", name});
    if (has(11))
        columns.append({"Position", value(11)});
    if (has(7))
        columns.append({"Tel", viewed(id, 2, value(7))});
    if (has(9))
        columns.append({"Short_Number", value(9)});
    if (has(12))
        columns.append({"Address", viewed(id, 4, value(12))});
    if (has(8))
        columns.append({"Mobile", viewed(id, 1, value(8))});
    if (has(10))
        columns.append({"Email", viewed(id, 3, value(10))});
    if (has(5))
        columns.append({"Head", value(5)});
    if (entry.hasDescription)
        columns.append({"\"DESC\"", FieldBounds::cut(entry.description, FieldBounds::ProfileDetail)});
    if (has(16))
        columns.append({"Birthday", birthdayText(value(16))});
    if (has(14))
        columns.append({"Full_Spell", BoundedName::spelling(texts[14])});
    if (has(13))
        columns.append({"Simple_Spell", BoundedName::spelling(texts[13])});
    if (has(15))
        columns.append({"Sex", value(15).isEmpty() ? 0 : value(15).toInt()});
    if (has(17))
        columns.append({"Account_state", value(17).isEmpty() ? 1 : value(17).toInt()});
    if (has(18))
        columns.append({"brandid", value(18)});

    if (!keepName && name != record->name())
        record->setName(name);
    if (!entry.description.isEmpty())
        record->setNote(FieldBounds::cut(entry.description, FieldBounds::ProfileDetail));
    if (has(5) && !value(5).isEmpty())
        m_manager->updatePixmap(record, value(5), true);
    if (!value(18).isEmpty())
        record->setBrandid(value(18));
    if (has(17))
        record->setAccountState(value(17).isEmpty() ? 1 : value(17).toInt());
    record->updateData({0});

    PersonRowStore(*m_manager->userDatabase()).writeProfile(id, columns);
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
        QString value = FieldBounds::cut(item.text(), FieldBounds::ProfileDetail);
        if (key == QLatin1String("NAME")) {
            record->setName(BoundedName::name(value));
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
