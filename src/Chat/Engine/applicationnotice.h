#ifndef APPLICATIONNOTICE_H
#define APPLICATIONNOTICE_H

#include <QByteArray>
#include <QString>

// An application's notice as its document carries it: the root element's
// children read by their tag, each cut as it is read, so what is stored and
// what a card shows are bounded alike.
struct ApplicationNotice
{
    QString root;
    QString appKey; // the first "app_name": the board, cut as the application list cuts its names
    QString title;  // one line
    QString icon;
    QString desc;
    QString url;    // a longer link or icon reference is dropped: a cut one names another
    bool wellFormed = false;

    static const QString NoticeRoot; // "app_data"

    // Of a text that is not well-formed, or nested deeper than a document
    // from outside is read, every field is empty. When a tag occurs more
    // than once, the last wins, but for the board's key.
    static ApplicationNotice read(const QString &xml);
    // The notice as it came, of which only the first FieldBounds::NoticeRead
    // bytes are decoded and read. Of a longer one the fields within are
    // kept; a title, description or key running past is cut there, a link
    // or icon running past is dropped.
    static ApplicationNotice read(const QByteArray &bytes);
    // A notice of an application: the root and the key the engine files it by.
    bool isApplicationNotice() const { return wellFormed && root == NoticeRoot && !appKey.isEmpty(); }
    // The document again with only the fields read, as cut.
    QString toXml() const;

private:
    static ApplicationNotice read(const QString &xml, bool inPart);
};

#endif // APPLICATIONNOTICE_H
