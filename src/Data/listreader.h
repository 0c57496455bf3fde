#ifndef LISTREADER_H
#define LISTREADER_H

#include <QByteArray>
#include <QXmlStreamReader>

// Reads a list document the server sends (contacts, groups, a group's
// members) as a stream, a piece of the body at a time, so a list is read
// only as far as the client keeps it. A character XML cannot carry (a
// control character, a zero byte, a reference to one) would make the whole
// document unreadable for the sake of one entry: each becomes U+FFFD and the
// rest is read as sent. A document nested deeper than any list of ours
// reads as one that does not parse. Runs on any thread.
class ListReader
{
public:
    explicit ListReader(const QByteArray &body);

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
    // Hands the reader the next piece, cleaned; false when none is left.
    bool feed();

    QByteArray m_body;
    int m_end = 0;
    int m_next = 0;
    int m_replaced = 0;
    int m_depth = 0;
    QXmlStreamReader m_reader;
};

#endif // LISTREADER_H
