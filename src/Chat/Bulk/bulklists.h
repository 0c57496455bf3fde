#ifndef BULKLISTS_H
#define BULKLISTS_H

#include <QList>
#include <QString>
#include <QStringList>

// The two texts that travel with a bulk message: its receivers (user ids
// and whole departments, ';'-separated) and its attachments ('|'-separated
// entries of '/'-separated fields). A separator inside a value is
// percent-encoded, so every entry reads back whole; ids are checked, since
// a peer's list may hold anything.
namespace BulkLists {

// Marks a whole department in the receiver list.
extern const QLatin1String DepartmentPrefix;

// Letters, digits and "-_.{}", at most 64 characters.
bool isValidId(const QString &id);

struct Receivers
{
    QStringList persons;
    QStringList departments;
};

// Persons first, then departments, each in the given order; invalid ids
// are left out.
QString writeReceivers(const Receivers &receivers);
// Empty entries and invalid ids are skipped.
Receivers readReceivers(const QString &text);

// The ids of a received message's receiver text ("id;name|id;name..."),
// each once, in order; names are not looked at.
QStringList readReceivedIds(const QString &text);

struct Attachment
{
    QString name;
    quint64 size = 0;
    qint64 modifiedMicros = 0;
    QString guid;
};

// Entries in the given order.
QString writeAttachments(const QList<Attachment> &attachments);
QList<Attachment> readAttachments(const QString &text);

} // namespace BulkLists

#endif // BULKLISTS_H
