/*
 * Keeps the table of the user's emoticons in step with the server's replies. A list reply adds
 * unknown entries and clears the path of those whose file is gone, then everything without a path
 * is handed to the engine for download. Replies to a creation or a deletion change the one row
 * they name. An empty File_Path is the mark for "still to be fetched" that joins these steps.
 */
#include "emoticonsync.h"

#include "Chat/chatlog.h"
#include "Chat/chatmanager.h"
#include "Chat/chatsql.h"
#include "Chat/packettext.h"
#include "Data/boundedxml.h"
#include "Data/storedtime.h"

#include <QDomDocument>
#include <QFile>

EmoticonSync::EmoticonSync(ChatManager *chat)
    : m_chat(chat)
{
}

void EmoticonSync::handleList(Packet *reply)
{
    QDomDocument document;
    if (BoundedXml::setContent(document, PacketText::text(reply->body()), lcChat())) {
        for (QDomNode child = document.documentElement().firstChild(); !child.isNull(); child = child.nextSibling())
            parseEntry(child.toElement());
    }
    // Asked after the entries are parsed, so that paths cleared just now are included, as are rows
    // left waiting from earlier. It also runs when the reply could not be parsed.
    QStringList waiting;
    for (const QVariantList &row : ChatSql::rows(m_chat->directory(), 
             QStringLiteral("SELECT Face_Guid FROM vel_User_Face WHERE File_Path = '' OR File_Path IS NULL ORDER BY rowid"),
             {}, 1))
        waiting.append(row.at(0).toString());
    m_chat->startEmoticonDownload(waiting);
}

void EmoticonSync::parseEntry(const QDomElement &element)
{
    // toElement() gives a null element for text and comments between the entries; they are passed
    // over here.
    if (element.isNull() || element.tagName() != QLatin1String("f"))
        return;
    const QString faceId = element.attribute(QStringLiteral("s1"));
    const QString faceGuid = element.attribute(QStringLiteral("s2"));
    const QDateTime added = PacketText::microTime(element.attribute(QStringLiteral("s5")));
    const QVariantList row = ChatSql::firstRow(m_chat->directory(), 
        QStringLiteral("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = ? LIMIT 1"), {faceGuid}, 1);
    if (row.isEmpty()) {
        m_chat->addFaceLog(faceGuid, faceId, QString(), added);
        return;
    }
    const QString path = row.at(0).toString();
    // Already marked as waiting: handleList() picks the row up from the table.
    if (path.isEmpty())
        return;
    // Opening alone is not enough: a file of 0 bytes opens too, but falls through to be removed
    // and fetched again.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() > 0)
        return;
    file.close();
    // A file that is gone or empty is fetched again.
    if (file.exists())
        file.remove();
    ChatSql::write(m_chat->directory(), QStringLiteral("UPDATE vel_User_Face SET File_Path = '' WHERE Face_Guid = ?"), {faceGuid});
}

void EmoticonSync::handleCreated(Packet *reply)
{
    if (reply->errorFlag() != 0)
        return;
    // The values are bound in the order of the question marks, id, time, guid, while the reply
    // carries the guid first.
    ChatSql::write(m_chat->directory(), QStringLiteral("UPDATE vel_User_Face SET Face_Id = ?, Add_Time = ? WHERE Face_Guid = ?"),
                   {reply->parameterAt(1), StoredTime::text(PacketText::microTime(reply->parameterAt(2))),
                    reply->parameterAt(0)});
}

void EmoticonSync::handleDeleted(Packet *reply)
{
    // A refused deletion keeps the emoticon.
    if (reply->errorFlag() != 0)
        return;
    // The guid is parameter 1 in this reply, but parameter 0 in the reply to a creation.
    const QString faceGuid = reply->parameterAt(1);
    // The path has to be read before the row is deleted, since the row is where the file's place
    // is recorded.
    const QVariantList row = ChatSql::firstRow(m_chat->directory(), 
        QStringLiteral("SELECT File_Path FROM vel_User_Face WHERE Face_Guid = ? LIMIT 1"), {faceGuid}, 1);
    if (!row.isEmpty() && !row.at(0).toString().isEmpty())
        QFile::remove(row.at(0).toString());
    ChatSql::write(m_chat->directory(), QStringLiteral("DELETE FROM vel_User_Face WHERE Face_Guid = ?"), {faceGuid});
}
