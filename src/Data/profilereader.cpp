#include "profilereader.h"

#include "basemodel.h"
#include "boundedname.h"
#include "boundedxml.h"
#include "Data/Store/datalog.h"
#include "datamanager.h"
#include "rolerules.h"
#include "userlistscanner.h"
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
#include <cstdio>
#include <cstring>
#include <memory>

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

using AttributeRefs = QStringRef[UserListEntry::AttributeCount + 1];

// The entry's attributes by number, as the reader holds them until its next
// token; which were given goes to present.
void readEntryAttributes(const QXmlStreamAttributes &attributes, AttributeRefs &values, quint32 *present)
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
        values[n] = attribute.value();
        *present |= 1u << n;
    }
}

// A new entry's attributes: with nothing to clean, encoded while the reader
// still holds them; else kept as texts to clean at the entry's end.
void startEntry(const QXmlStreamAttributes &xml, bool toClean, UserListEntry *entry, EntryAttributes *attributes)
{
    AttributeRefs refs;
    readEntryAttributes(xml, refs, &attributes->present);
    if (!toClean) {
        entry->setValues(refs);
    } else {
        for (int n = 1; n <= UserListEntry::AttributeCount; ++n)
            attributes->values[n] = refs[n].toString();
    }
}

// The "u" elements a list's text opens, counted on its bytes.
int listedEntries(const QByteArray &body)
{
    int listed = 0;
    const char *const end = body.constData() + body.size();
    for (const char *p = body.constData(); (p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p))));) {
        if (++p + 1 < end && p[0] == 'u' && p[1] == ' ')
            ++listed;
    }
    return listed;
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

void reportLeftOut(int leftOut)
{
    if (leftOut > 0) {
        qCWarning(lcData).nospace() << "a user list brought more than " << FieldBounds::People << " people: "
                                    << leftOut << " more left out";
    }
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
    QStringRef refs[AttributeCount + 1];
    for (int n = 1; n <= AttributeCount; ++n)
        refs[n] = QStringRef(&values[n]);
    setValues(refs);
}

void UserListEntry::setValues(const QStringRef (&values)[AttributeCount + 1])
{
    // Encoded straight into the one text: a company's list makes no text
    // per attribute on the way.
    int most = 0;
    for (int n = 1; n <= AttributeCount; ++n)
        most += values[n].size() * 3;
    m_texts.resize(most);
    char *out = m_texts.data();
    char *const start = out;
    for (int n = 1; n <= AttributeCount; ++n) {
        const QChar *c = values[n].unicode();
        const QChar *const end = c + values[n].size();
        for (; c < end; ++c) {
            uint u = c->unicode();
            if (u < 0x80) {
                *out++ = char(u);
                continue;
            }
            if (u < 0x800) {
                *out++ = char(0xC0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3F));
                continue;
            }
            if (QChar::isHighSurrogate(u) && c + 1 < end && (c + 1)->isLowSurrogate()) {
                u = QChar::surrogateToUcs4(ushort(u), (++c)->unicode());
                *out++ = char(0xF0 | (u >> 18));
                *out++ = char(0x80 | ((u >> 12) & 0x3F));
            } else {
                // A lone half of a pair stands as the replacement character.
                if (QChar::isSurrogate(u))
                    u = QChar::ReplacementCharacter;
                *out++ = char(0xE0 | (u >> 12));
            }
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
        m_ends[n] = quint32(out - start);
    }
    m_texts.resize(int(out - start));
    m_texts.squeeze();
}

void UserListEntry::setTexts(const char *const (&texts)[AttributeCount + 1], const int (&sizes)[AttributeCount + 1])
{
    int total = 0;
    for (int n = 1; n <= AttributeCount; ++n)
        total += sizes[n];
    m_texts.resize(total);
    char *out = m_texts.data();
    for (int n = 1; n <= AttributeCount; ++n) {
        if (sizes[n] > 0)
            std::memcpy(out + m_ends[n - 1], texts[n], size_t(sizes[n]));
        m_ends[n] = m_ends[n - 1] + quint32(sizes[n]);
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
    char text[20];
    if (const int length = birthdayChars(microseconds.toLongLong(), text))
        return QString::fromLatin1(text, length);
    const qint64 ms = microseconds.toLongLong() / 1000 + 8LL * 3600 * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

int ProfileReader::birthdayChars(qint64 microseconds, char (&text)[20])
{
    // The server keeps a birthday as midnight of its own zone, UTC+8, whatever
    // the reader's zone or language.
    const qint64 ms = microseconds / 1000 + 8LL * 3600 * 1000;
    constexpr qint64 DayMsecs = 24LL * 3600 * 1000;
    // The civil date of a day count (proleptic Gregorian, as QDate's), by
    // hand: a company's list asks for this once a person.
    const qint64 z = (ms >= 0 ? ms / DayMsecs : (ms - DayMsecs + 1) / DayMsecs) + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2);
    if (year < 1000 || year > 9999)
        return 0;
    return std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", int(year), month, day);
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
        {"EMAIL", PersonData::EmailField, RoleRules::EmailRule},
        {"JOB", PersonData::PositionField, RoleRules::NoRule},
        {"MOBILE", PersonData::MobileField, RoleRules::MobileRule},
        {"OPHONE", PersonData::TelField, RoleRules::PhoneRule},
        {"ROOMNUM", PersonData::AddressField, RoleRules::AddressRule},
        {"SEX", PersonData::SexField, RoleRules::NoRule},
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
    return readUserList(body, entries, true);
}

bool ProfileReader::readForApplying(const QByteArray &body, ReadUserList *list)
{
    list->starts.clear();
    int leftOut = 0;
    if (UserListScanner::locate(body, FieldBounds::People, &list->starts, &leftOut)) {
        reportLeftOut(leftOut);
        return true;
    }
    return readUserList(body, &list->entries, false);
}

bool ProfileReader::parseUserListByReader(const QByteArray &body, QVector<UserListEntry> *entries)
{
    return readUserList(body, entries, false);
}

bool ProfileReader::readUserList(const QByteArray &body, QVector<UserListEntry> *entries, bool scan)
{
    entries->clear();
    // Room for every entry at once, rather than grown by copies of the list.
    entries->reserve(qMin(listedEntries(body), FieldBounds::People));
    int leftOut = 0;
    if (scan && UserListScanner::scan(body, FieldBounds::People, entries, &leftOut)) {
        reportLeftOut(leftOut);
        return true;
    }
    int replaced = 0;
    const QByteArray text = BoundedXml::replaceForbidden(body, &replaced);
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
    leftOut = 0;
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
                    startEntry(reader.attributes(), replaced > 0, &entry, &attributes);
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
                    if (replaced > 0)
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
    reportLeftOut(leftOut);
    return true;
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
