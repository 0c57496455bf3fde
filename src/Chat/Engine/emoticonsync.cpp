/*
 * Brings the local emoticon table in line with what the server reports. A list answer is parsed
 * entry by entry: unknown emoticons get a row without a path, and rows whose file is unusable lose
 * theirs. The rows the store then reports as waiting go to the download. Answers to a creation or
 * deletion touch a single emoticon, and only when their error flag is 0.
 */
#include "emoticonsync.h"

#include "Chat/Engine/chatlog.h"
#include "Chat/Engine/chatmanager.h"
#include "Chat/Engine/packettext.h"
#include "Data/boundedxml.h"
#include "Data/Store/storedtime.h"
#include "Data/Store/userfacestore.h"
#include "Network/fieldbounds.h"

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
        int listed = 0;
        // Skipped children count towards the limit too, so the loop ends after
        // FieldBounds::Emoticons nodes whatever they hold.
        for (QDomNode child = document.documentElement().firstChild();
             !child.isNull() && listed < FieldBounds::Emoticons; child = child.nextSibling(), ++listed)
            parseEntry(child.toElement());
    }
    // Runs even when the list could not be read, since rows from earlier may still be waiting.
    m_chat->startEmoticonDownload(m_chat->faces().waiting());
}

void EmoticonSync::parseEntry(const QDomElement &element)
{
    if (element.isNull() || element.tagName() != QLatin1String("f"))
        return;
    const QString faceId = element.attribute(QStringLiteral("s1"));
    const QString faceGuid = element.attribute(QStringLiteral("s2"));
    const QDateTime added = PacketText::microTime(element.attribute(QStringLiteral("s5")));
    UserFaceStore faces = m_chat->faces();
    QString path;
    if (!faces.filePath(faceGuid, &path)) {
        m_chat->addFaceLog(faceGuid, faceId, QString(), added);
        return;
    }
    // A row without a path has no file to check.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() > 0)
        return;
    file.close();
    // A file that is gone or empty is fetched again.
    if (file.exists())
        file.remove();
    faces.clearFilePath(faceGuid);
}

void EmoticonSync::handleCreated(Packet *reply)
{
    if (reply->errorFlag() != 0)
        return;
    m_chat->faces().setServerId(reply->parameterAt(0), reply->parameterAt(1),
                                StoredTime::text(PacketText::microTime(reply->parameterAt(2))));
}

void EmoticonSync::handleDeleted(Packet *reply)
{
    // A refused deletion keeps the emoticon.
    if (reply->errorFlag() != 0)
        return;
    const QString faceGuid = reply->parameterAt(1);
    UserFaceStore faces = m_chat->faces();
    QString path;
    // The path is looked up before the row is removed, because the row holds it.
    if (faces.filePath(faceGuid, &path) && !path.isEmpty())
        QFile::remove(path);
    faces.remove(faceGuid);
}
