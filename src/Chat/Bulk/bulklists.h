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

// A file a message's body lists for download.
struct BodyFile
{
    QString name; // a name only, on one line
    QString fileId;
    quint64 size = 0;
};

// A received body read in one pass, without a tree of its elements: what
// is shown (the body without its file elements; pictures stay) and the
// files listed apart, the first `most` of them.
struct Body
{
    bool ok = false; // false: not a body that can be read
    bool showsSomething = false; // a text or a picture
    QString shown;
    QList<BodyFile> files;
    int listed = 0; // files the body named, kept or not
};
Body readBody(const QString &content, int most);

} // namespace BulkLists

#endif // BULKLISTS_H
