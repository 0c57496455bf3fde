#ifndef VMFBODY_H
#define VMFBODY_H

#include <QCoreApplication>
#include <QString>

// The message body ("Text/Vmf") and its subject: every form the client
// writes, the escaping and the subject cut. Widget-free; the input box, the
// chat pages, the engine and the bulk composer all write through here.
class VmfBody
{
    Q_DECLARE_TR_FUNCTIONS(VmfBody)

public:
    enum FileType { File = 0, Folder = 1, Picture = 2, Voice = 3, Video = 4 };

    // "fshost" value naming the file server of the login reply.
    static const QString DefaultFileServer;
    // Longest subject, in UTF-8 bytes.
    static constexpr int SubjectBytes = 80;

    // Element content: "&", "<", ">" as entities; characters XML cannot carry
    // (control characters, lone surrogates) are dropped so the body parses.
    static QString escapeText(const QString &text);
    // Attribute values: as escapeText, and the double quote as "&quot;".
    static QString escapeAttribute(const QString &value);

    // Children of a typed message.
    static QString textElement(const QString &text);
    static QString mentionElement(const QString &userId, const QString &name);
    static QString pictureElement(const QString &fileName, qint64 size, const QString &fileId);
    // A typed message: the chat font and the children written above.
    static QString typedMessage(const QString &family, int pointSize, const QString &children);

    static QString fileMessage(const QString &fileName, quint64 size, const QString &host,
                               quint16 port, bool folder, const QString &fileId);
    static QString voiceMessage(const QString &fileName, quint64 size, const QString &host,
                                quint16 port, const QString &fileId);
    static QString autoReply(const QString &text);
    // One bulk attachment, put in front of the body's last "</VMF>".
    static QString addAttachment(const QString &body, const QString &fileName, quint64 size,
                                 const QString &fileId);

    // The picture upload may store a picture under another id than offered:
    // the body must name the stored one, or the receiver downloads nothing.
    static QString replaceFileId(const QString &body, const QString &offeredId,
                                 const QString &storedId);

    // At most SubjectBytes of UTF-8, cut between whole characters.
    static QString cutSubject(const QString &subject);

    static QString faceWord() { return tr("[Face]"); }
    static QString pictureWord() { return tr("[Picture]"); }
    static QString fileWord() { return tr("[File]"); }
    static QString voiceWord() { return tr("[Voice]"); }
    static QString needSignWord() { return tr("Message need sign"); }
};

#endif // VMFBODY_H
