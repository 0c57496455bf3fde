#ifndef VMFCLIPBOARD_H
#define VMFCLIPBOARD_H

#include <QCoreApplication>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QVector>

class AppSettings;
class QImage;
class QMimeData;
class QTextBlock;
class QTextDocument;
class QTextFrame;

typedef QMap<QString, QPair<QString, QString>> EmoticonMap;

// Writes a selection of a text browser to the clipboard: plain text alone
// when it holds only text, else the "VMF Format" entry (text, emoticon codes
// and pictures by path) with the readable text beside it.
class VmfWriter
{
    Q_DECLARE_TR_FUNCTIONS(VmfWriter)

public:
    static const char MimeType[];

    // Selected positions are [start, end).
    VmfWriter(const QTextDocument *doc, const EmoticonMap &emoticons, int start, int end);

    // The walk of the input box and the favourites viewer: every block from
    // the selection's start, skipping hidden and right-aligned ones.
    void writeBlocks();
    // The walk of the chat view: the message frames only, leaving out those
    // that carry MsgNoSelection.
    void writeFrames();
    QMimeData *finish();

    // Private folder of pictures that exist only in a document.
    static QString pictureFolder();
    // Saves under a fresh clock-named file of that folder; the path written
    // even when saving fails.
    static QString savePicture(const QImage &image);
    static QString escape(QString text);

private:
    void lineBreak();
    bool visitBlock(const QTextBlock &block);
    void flush();
    void appendPicture(const QString &path);
    QString picturePath(const QTextCharFormat &format) const;

    const QTextDocument *m_doc;
    const EmoticonMap &m_emoticons;
    int m_start;
    int m_end;
    QString m_result;
    QString m_pending;
    QString m_readable;
    bool m_textOnly = true;
};

// Reads a "VMF Format" entry into the items to insert, in order.
class VmfReader
{
public:
    struct Item
    {
        bool picture = false;
        QString text; // the text, or the picture's path
        QTextCharFormat format;
    };

    explicit VmfReader(const QByteArray &xml);
    const QVector<Item> &items() const { return m_items; }

    // Pictures are read only from the client's own folders: the picture
    // folder and those of the user's settings.
    static bool isTrustedPath(const QString &path, AppSettings *settings);
    static QStringList trustedFolders(AppSettings *settings);
    static void setTrustedFolders(const QStringList &folders);

private:
    QVector<Item> m_items;
};

#endif // VMFCLIPBOARD_H
