#ifndef LISTREADER_H
#define LISTREADER_H

#include <QByteArray>
#include <QLatin1String>
#include <QXmlStreamReader>

#include <algorithm>
#include <initializer_list>

class QLoggingCategory;

// Reads a list document the server sends (contacts, groups, a group's
// members) as a stream, a piece of the body at a time, so a list is read
// only as far as the client keeps it. A character XML cannot carry (a
// control character, a zero byte, a reference to one, a byte that is no
// UTF-8) would make the whole document unreadable for the sake of one entry:
// each becomes U+FFFD and the rest is read as sent. A document nested deeper than any list of ours
// reads as one that does not parse. Runs on any thread.
class ListReader
{
public:
    explicit ListReader(const QByteArray &body);

    enum class Outcome {
        NotAList, // no root "l"
        Refused, // does not parse as far as it is read
        Read,
    };
    // How a list is named in the log.
    struct Names
    {
        const QLoggingCategory &(*category)();
        const char *list; // "group list"
        const char *entries; // what its cut line counts: "groups"
    };
    // Reads the children of the root "l" as entries, those with one of the
    // tags only when tags are given. take(attributes) keeps each entry
    // and may read what it holds through this reader. Past most entries the
    // rest is not read. An entry whose id (s1) a replaced character
    // touched names nobody and is left out; an entry cleaned otherwise
    // stays. Whatever follows the root must parse too, as far as it is read.
    // What was cut, cleaned or left out is logged once, with counts and the
    // first cleaned id.
    template <class Take>
    Outcome readEntries(const Names &names, int most, std::initializer_list<QLatin1String> tags, Take take);

    // As QXmlStreamReader::readNext, over the whole body.
    QXmlStreamReader::TokenType readNext();
    // The next start element of the current one's children, false at its end
    // or an error; as QXmlStreamReader::readNextStartElement.
    bool readNextStartElement();
    void skipCurrentElement();
    // The text of the current element and its children, at most max
    // characters of it; as QXmlStreamReader::readElementText(IncludeChildElements).
    QString readElementText(int max);
    QXmlStreamReader &reader() { return m_reader; }
    bool hasError() const { return m_reader.hasError(); }
    // How many characters were replaced so far.
    int replaced() const { return m_replaced; }

private:
    struct Tally
    {
        int cleaned = 0;
        int leftOut = 0;
        QString firstCleaned;
    };

    // Hands the reader the next piece, cleaned; false when none is left.
    bool feed();
    // The entry's id (s1) carries U+FFFD.
    static bool idReplaced(const QXmlStreamAttributes &attributes);
    // Counts the entry as cleaned when a text of it carries U+FFFD.
    void countCleaned(const QXmlStreamAttributes &attributes, Tally *tally) const;
    void report(const Names &names, int most, bool cut, const Tally &tally) const;

    QByteArray m_body;
    int m_end = 0;
    int m_next = 0;
    int m_replaced = 0;
    int m_depth = 0;
    // readElementText gave a text holding U+FFFD.
    bool m_textReplaced = false;
    QXmlStreamReader m_reader;
};

template <class Take>
ListReader::Outcome ListReader::readEntries(const Names &names, int most, std::initializer_list<QLatin1String> tags,
                                            Take take)
{
    if (!readNextStartElement() || m_reader.name() != QLatin1String("l"))
        return Outcome::NotAList;
    Tally tally;
    int kept = 0;
    bool cut = false;
    while (readNextStartElement()) {
        if (tags.size() && std::find(tags.begin(), tags.end(), m_reader.name()) == tags.end()) {
            skipCurrentElement();
            continue;
        }
        if (kept == most) {
            cut = true;
            break;
        }
        const int depth = m_depth;
        const QXmlStreamAttributes attributes = m_reader.attributes();
        if (idReplaced(attributes)) {
            ++tally.leftOut;
            skipCurrentElement();
            continue;
        }
        m_textReplaced = false;
        take(attributes);
        ++kept;
        if (m_depth >= depth)
            skipCurrentElement();
        countCleaned(attributes, &tally);
    }
    while (!cut && !m_reader.atEnd())
        readNext();
    if (hasError() && !cut)
        return Outcome::Refused;
    report(names, most, cut, tally);
    return Outcome::Read;
}

#endif // LISTREADER_H
