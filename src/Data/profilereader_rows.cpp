// A user-list entry made into the user's row, its texts cut, and told to
// the record that shows it.
#include "profilereader.h"

#include "boundedname.h"
#include "datamanager.h"
#include "persondata.h"
#include "personnode.h"
#include "rolerules.h"
#include "Data/Store/personrowstore.h"
#include "Network/fieldbounds.h"

#include <algorithm>
#include <iterator>
#include <memory>

ProfileReader::UserRows::UserRows(const ProfileReader &reader)
    : m_writer(*reader.m_manager->userDatabase())
    , m_hidden(DataManager::tr("Can not preview").toUtf8())
{
    const PersonNode *own = reader.m_manager->ownNode();
    m_ownId = own ? own->id() : reader.m_manager->ownUserId();
    const RoleRules rules = reader.m_manager->roleRules();
    std::copy(std::begin(rules.profileView), std::end(rules.profileView), std::begin(m_view));
}

namespace {

using ListedRow = PersonRowStore::ListedRow;
using Attribute = UserListEntry::Attribute;

// How a plain text column of the user's row is cut from its attribute: a
// profile detail, a detail the role rules may hide, or a name's spelling.
enum class ColumnKind { Detail, Contact, Spelling };

// The plain text columns of a user-list entry, one row each: a new field of
// the kind is a new row. The name, the description, the birthday and the
// numbers have rules of their own.
struct TextColumn
{
    ListedRow::Column column;
    Attribute attribute;
    ColumnKind kind;
    RoleRules::ContactFlag rule;
};

constexpr TextColumn TextColumns[] = {
    {ListedRow::Position, Attribute::Position, ColumnKind::Detail, RoleRules::NoRule},
    {ListedRow::Tel, Attribute::Tel, ColumnKind::Contact, RoleRules::PhoneRule},
    {ListedRow::ShortNumber, Attribute::ShortNumber, ColumnKind::Detail, RoleRules::NoRule},
    {ListedRow::Address, Attribute::Address, ColumnKind::Contact, RoleRules::AddressRule},
    {ListedRow::Mobile, Attribute::Mobile, ColumnKind::Contact, RoleRules::MobileRule},
    {ListedRow::Email, Attribute::Email, ColumnKind::Contact, RoleRules::EmailRule},
    {ListedRow::Head, Attribute::Head, ColumnKind::Detail, RoleRules::NoRule},
    {ListedRow::FullSpell, Attribute::FullSpell, ColumnKind::Spelling, RoleRules::NoRule},
    {ListedRow::SimpleSpell, Attribute::SimpleSpell, ColumnKind::Spelling, RoleRules::NoRule},
    {ListedRow::Brandid, Attribute::Brandid, ColumnKind::Detail, RoleRules::NoRule},
};

bool printableAscii(const char *data, int size)
{
    return std::all_of(data, data + size, [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A number as QString::toInt reads it; digits alone are read here.
int entryNumber(const UserListEntry &entry, int n, int empty)
{
    const char *data = entry.data(n);
    const int size = entry.size(n);
    if (size == 0)
        return empty;
    if (size > 9 || !std::all_of(data, data + size, [](char c) { return c >= '0' && c <= '9'; }))
        return FieldBounds::cut(entry.value(n), FieldBounds::ProfileDetail).toInt();
    int value = 0;
    for (int i = 0; i < size; ++i)
        value = value * 10 + (data[i] - '0');
    return value;
}

// The birthday column: digits in microseconds are written into text, which
// must live as long as the row; anything else is read as text and cut into
// changed.
void setBirthday(const UserListEntry &entry, ListedRow *row, char (&text)[20], QByteArray *changed)
{
    const int size = entry.size(Attribute::Birthday);
    const char *data = entry.data(Attribute::Birthday);
    const bool digits = size > 0 && size <= 18
        && std::all_of(data + (data[0] == '-'), data + size, [](char c) { return c >= '0' && c <= '9'; })
        && size > (data[0] == '-');
    const int length = digits ? ProfileReader::birthdayChars(QByteArray::fromRawData(data, size).toLongLong(), text)
                              : 0;
    if (length > 0 || size == 0) {
        row->setText(ListedRow::Birthday, text, length > 0 ? length : ProfileReader::birthdayChars(0, text));
    } else {
        *changed = ProfileReader::birthdayText(
                       FieldBounds::cut(entry.value(Attribute::Birthday), FieldBounds::ProfileDetail))
                       .toUtf8();
        row->setText(ListedRow::Birthday, changed->constData(), changed->size());
    }
}

} // namespace

void ProfileReader::applyUserEntry(const UserListEntry &entry, UserRows *rows)
{
    using Row = ListedRow;
    if (entry.size(Attribute::Id) == 0)
        return;
    // An entry applied on its own is written on its own.
    std::unique_ptr<UserRows> alone;
    if (!rows) {
        alone = std::make_unique<UserRows>(*this);
        rows = alone.get();
    }
    const QString id = entry.value(Attribute::Id);
    // Only a record something made already is told; one made later reads
    // the row, so a company's list makes no record nobody looks at.
    PersonData *record = m_manager->findPersonData(id);

    // Every text of the entry is cut before it is stored or shown. Most
    // arrive well within their bounds: those are stored as the list's own
    // bytes, with no text made of them (as many UTF-16 units as bytes at
    // most, and a name of printable ASCII, which cleaning keeps as it is).
    QByteArray changed[UserListEntry::AttributeCount + 1];
    Row row;
    row.id = entry.data(Attribute::Id);
    row.idSize = entry.size(Attribute::Id);
    const auto text = [&entry, &changed, &row](Row::Column column, int n, int most, bool line, auto bound) {
        const char *data = entry.data(n);
        const int size = entry.size(n);
        if (size <= most && (!line || printableAscii(data, size))) {
            row.setText(column, data, size);
            return;
        }
        changed[n] = bound(entry.value(n)).toUtf8();
        row.setText(column, changed[n].constData(), changed[n].size());
    };
    const auto detail = [](const QString &value) { return FieldBounds::cut(value, FieldBounds::ProfileDetail); };
    const auto spelling = [](const QString &value) { return BoundedName::spelling(value); };

    // A picture path past its bound is taken as not given.
    const bool pictureFits = entry.size(Attribute::Head) <= FieldBounds::PicturePath
        || FieldBounds::picturePathFits(entry.value(Attribute::Head));
    const auto has = [&entry, pictureFits](int n) { return entry.has(n) && (n != Attribute::Head || pictureFits); };
    if (has(Attribute::Name)) {
        text(Row::Name, Attribute::Name, FieldBounds::Name, true,
             [](const QString &value) { return BoundedName::name(value); });
    }
    const bool noName = !has(Attribute::Name) || row.sizes[Row::Name] == 0;
    // Without a record, a row's stored name survives an empty one too.
    const bool keepName = noName && (!record || !record->name().isEmpty());
    if (has(Attribute::Name) && keepName)
        row.given &= ~(1u << Row::Name);

    const bool ownEntry = rows->isOwn(id);
    for (const TextColumn &column : TextColumns) {
        if (!has(column.attribute))
            continue;
        switch (column.kind) {
        case ColumnKind::Spelling:
            text(column.column, column.attribute, FieldBounds::Spelling, false, spelling);
            break;
        case ColumnKind::Contact:
            // Contact fields the role rules hide hold the hidden text instead.
            if (!ownEntry && !rows->mayView(column.rule)) {
                row.setText(column.column, rows->hidden().constData(), rows->hidden().size());
                break;
            }
            Q_FALLTHROUGH();
        case ColumnKind::Detail:
            text(column.column, column.attribute, FieldBounds::ProfileDetail, false, detail);
            break;
        }
    }

    QByteArray description;
    if (entry.hasDescription) {
        description = FieldBounds::cut(entry.description, FieldBounds::ProfileDetail).toUtf8();
        row.setText(Row::Desc, description.constData(), description.size());
    }
    char birthday[20];
    if (has(Attribute::Birthday))
        setBirthday(entry, &row, birthday, &changed[Attribute::Birthday]);
    if (has(Attribute::Sex))
        row.setNumber(Row::Sex, entryNumber(entry, Attribute::Sex, 0));
    const int accountState = entryNumber(entry, Attribute::AccountState, 1);
    if (has(Attribute::AccountState))
        row.setNumber(Row::AccountState, accountState);

    if (record)
        tellRecord(record, row, keepName, has(Attribute::AccountState), accountState);
    rows->add(row);
}

void ProfileReader::tellRecord(PersonData *record, const PersonRowStore::ListedRow &row, bool keepName,
                               bool hasAccountState, int accountState)
{
    using Row = ListedRow;
    const auto stored = [&row](Row::Column column) {
        return (row.given & (1u << column)) ? QString::fromUtf8(row.texts[column], row.sizes[column]) : QString();
    };
    const QString name = stored(Row::Name);
    if (!keepName && name != record->name())
        record->setName(name);
    const QString note = stored(Row::Desc);
    if (!note.isEmpty())
        record->setNote(note);
    const QString head = stored(Row::Head);
    if (!head.isEmpty())
        m_manager->updatePixmap(record, head, true);
    const QString brandid = stored(Row::Brandid);
    if (!brandid.isEmpty())
        record->setBrandid(brandid);
    if (hasAccountState)
        record->setAccountState(accountState);
    record->updateData({0});
}
