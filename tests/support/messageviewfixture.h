#ifndef MESSAGEVIEWFIXTURE_H
#define MESSAGEVIEWFIXTURE_H

#include "Chat/Engine/chatmanager.h"
#include "Text/styletextbrowser.h"
#include "support/picturebytes.h"
#include "support/wavfile.h"
#include "Data/Store/userdatabase.h"

#include <QColor>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextFrame>

// The message tables a message view reads, in an in-memory database on the
// user's connection.
inline bool openMessageStore()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), UserDatabase::connectionName());
    db.setDatabaseName(QStringLiteral(":memory:"));
    QSqlQuery query(db);
    return db.open()
        && query.exec(QStringLiteral("CREATE TABLE vel_Msg_Attach (File_Name varchar(255) COLLATE NOCASE, "
                                     "File_Size bigint, MSG_ID varchar(50), Local_Path varchar(255), "
                                     "File_Source int)"))
        && query.exec(QStringLiteral("CREATE TABLE vel_Msg (User_ID varchar(50), Msg_ID varchar(50), "
                                     "Msg_Content Image, Msg_State int, Msg_Type int DEFAULT 0)"));
}

// Renders a message at the end of the view, with no time tip in front.
inline void renderMessage(StyleTextBrowser &view, const QString &msgId, const QString &senderId,
                          const QString &body, int state, int flags, const QDateTime &time)
{
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::End);
    QDateTime last = time;
    view.insertMessage(cursor, last, msgId, senderId, time, QStringLiteral("Anna"), body,
                       ChatManager::msg_state(state), flags);
}

inline QTextFrame *frameWithId(StyleTextBrowser &view, const QString &msgId)
{
    for (QTextFrame *frame : view.document()->rootFrame()->childFrames()) {
        if (frame->frameFormat().property(MsgId).toString() == msgId)
            return frame;
    }
    return nullptr;
}

// The viewport point in the middle of the object character at position.
inline QPoint objectPoint(StyleTextBrowser &view, int position)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    const QRect before = view.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = view.cursorRect(cursor);
    return QPoint((before.x() + after.x()) / 2, after.center().y());
}

#endif // MESSAGEVIEWFIXTURE_H
