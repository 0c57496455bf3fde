#ifndef HOSTILEMEDIA_H
#define HOSTILEMEDIA_H

#include "Network/messagestate.h"
#include "Network/packet.h"
#include "Text/giftextbrowser.h"
#include "fileserver.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QXmlStreamReader>

// What a peer puts in a message beyond its text, for the tests that send
// fields at hostile size.

// A message body of pictures, each file put on the file server first.
inline QString pictureMessageBody(FileServer &files, int count, const QByteArray &picture)
{
    QString body = QStringLiteral("<VMF>");
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("p%1.png").arg(i);
        const QString fileId = files.addFile(name, picture);
        body += QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"FileServer_Default\" type=\"2\">%1;%3</File>")
                    .arg(name)
                    .arg(picture.size())
                    .arg(fileId);
    }
    return body + QStringLiteral("</VMF>");
}

// A voice clip as a message announces it.
inline QByteArray voiceMessageBody(qint64 announced, const QString &fileId)
{
    return QStringLiteral("<VMF><File name=\"big.wav\" size=\"%1\" fshost=\"FileServer_Default\" "
                          "type=\"3\">big.wav;%2</File></VMF>")
        .arg(announced)
        .arg(fileId)
        .toUtf8();
}

// The pictures of the view that wait for a double-click.
inline int heldPictures(const GIFTextBrowser &view)
{
    int count = 0;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        for (auto f = block.begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().isImageFormat()
                && view.isHeldPicture(f.fragment().charFormat().toImageFormat().name()))
                ++count;
    return count;
}

// A bulk message from a raw peer, its body as given.
inline Packet bulkMessage(const QString &receiverId, const QString &msgId, const QByteArray &body)
{
    Packet send(Command::BulkSend);
    send.setParameters({receiverId});
    send.addProperty(QStringLiteral("msgid"), msgId);
    send.addProperty(QStringLiteral("subject"), QStringLiteral("hello"));
    send.addProperty(QStringLiteral("msgflag"), QStringLiteral("0"));
    send.addProperty(QStringLiteral("msgtype"), QString::number(MessageKind::Bulk));
    send.addProperty(QStringLiteral("content-length"), QString::number(body.size()));
    send.setBody(body);
    return send;
}

// What a stored body holds as text, its elements aside.
inline QString bodyCharacters(const QString &stored)
{
    QString text;
    QXmlStreamReader reader(stored);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::Characters)
            text += reader.text();
    }
    return text;
}

#endif // HOSTILEMEDIA_H
