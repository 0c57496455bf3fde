#ifndef GROUPPEER_H
#define GROUPPEER_H

#include "runningapp.h"
#include "Chat/chatatwidget.h"
#include "Chat/groupchatdialog.h"
#include "Chat/groupmemberpanel.h"
#include "View/groupproxymodel.h"
#include "Data/basemodel.h"
#include "Data/persondata.h"
#include "Group/Engine/groupmanager.h"
#include "Tool/basetoolbutton.h"
#include "support/xdotool.h"
#include "support/chatpeer.h"
#include "support/recenttab.h"

#include <QAbstractItemView>
#include <QCompleter>

// Members of one group chatting through real group pages: the test process
// is one client, children of the same test binary ("--chat-peer") the
// others, driven by lines as in chatpeer.h. Both sides describe their page
// the same way, so a test compares what each member sees.
namespace GroupPeer {

// Null while the group's record has not come with the group list.
inline GroupChatDialog *openPage(const QString &groupId)
{
    VelApplication *app = runningApp();
    if (!QTest::qWaitFor([&] { return app->dataManager()->groupManager()->groupData(groupId) != nullptr; }, 20000))
        return nullptr;
    recentTab()->CreateChat(BaseNode::Group, groupId);
    return recentTab()->getGroupDialog(groupId);
}

// Sends with "Sticky on top": through its button where the page offers it,
// else set as a client that offers it anyway would.
inline QString sendPinned(GroupChatDialog *page, const QString &text)
{
    BaseToolButton *sticky = page->stickyButton();
    if (sticky->isHidden())
        sticky->setChecked(true);
    else
        QTest::mouseClick(sticky, Qt::LeftButton);
    return sticky->isChecked() ? ChatPeer::sendText(page, text) : QString();
}

// Types "@" and the start of a member's name, takes the first member the
// completion offers, then the text; sends. Empty when no completion came.
inline QString sendMention(GroupChatDialog *page, const QString &typed, const QString &text)
{
    InPutTextBrowser *input = page->composer()->input();
    QCompleter *completer = input->completer();
    if (!completer)
        return QString();
    input->clear();
    QTest::keyClicks(input, QLatin1Char('@') + typed);
    if (!QTest::qWaitFor([completer] { return completer->popup()->isVisible(); }, 5000))
        return QString();
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    if (completer->popup()->isVisible())
        return QString();
    input->textCursor().insertText(QLatin1Char(' ') + text);
    return ChatPeer::sendComposed(page);
}

// What a message's frame shows, on one line.
inline QString shownText(QTextFrame *frame)
{
    QTextCursor cursor(frame->document());
    cursor.setPosition(frame->firstPosition());
    cursor.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    text.replace(QChar::ObjectReplacementCharacter, QLatin1Char(' '));
    return text.simplified();
}

// The name a bubble of the sender carries: the one the group knows, else
// the person's own.
inline QString senderName(GroupChatDialog *page, const QString &senderId)
{
    const QString inGroup = page->nameMap().value(senderId);
    if (!inGroup.isEmpty())
        return inGroup;
    const PersonData *person = runningApp()->dataManager()->findPersonData(senderId);
    return person ? person->name() : QString();
}

// One line per message, bar and member row, in the order the page shows them:
//   "message <id> <sender id> <side> <state>\t<sender name>\t<text>"
//   "bar <kind> <message id>\t<text>"
//   "member <id> <role> <presence>\t<name>"
inline QStringList describe(GroupChatDialog *page)
{
    QStringList lines;
    for (QTextFrame *frame : page->view()->document()->rootFrame()->childFrames()) {
        const QTextFrameFormat format = frame->frameFormat();
        const QString msgId = format.property(MsgId).toString();
        if (msgId.isEmpty())
            continue;
        const QString sender = format.property(MsgSender).toString();
        lines << QStringLiteral("message %1 %2 %3 %4\t%5\t%6")
                     .arg(msgId, sender)
                     .arg(format.property(MsgSide).toInt())
                     .arg(format.property(MsgState).toInt())
                     .arg(senderName(page, sender), shownText(frame));
    }
    for (const ChatAtWidget *bar : page->bars()) {
        lines << QStringLiteral("bar %1 %2\t%3")
                     .arg(bar->isStickyTop() ? ChatAtWidget::StickyTop : ChatAtWidget::Mention)
                     .arg(bar->msgId(), bar->text());
    }
    const QAbstractItemModel *members = page->memberPanel()->listProxy();
    for (int row = 0; row < members->rowCount(); ++row) {
        const QModelIndex index = members->index(row, 0);
        lines << QStringLiteral("member %1 %2 %3\t%4")
                     .arg(index.data(IdRole).toString())
                     .arg(index.data(MemberRoleRole).toInt())
                     .arg(index.data(StateRole).toInt())
                     .arg(index.data(Qt::DisplayRole).toString());
    }
    return lines;
}

// The lines of a description that start with the word, without it.
inline QStringList linesOf(const QStringList &description, const QString &word)
{
    QStringList found;
    for (const QString &line : description) {
        if (line.startsWith(word + QLatin1Char(' ')))
            found << line.mid(word.size() + 1);
    }
    return found;
}

// The conversation of a description as "<sender name>: <text>" lines.
inline QStringList conversation(const QStringList &description)
{
    QStringList said;
    for (const QString &line : linesOf(description, QStringLiteral("message")))
        said << line.section(QLatin1Char('\t'), 1, 1) + QStringLiteral(": ") + line.section(QLatin1Char('\t'), 2);
    return said;
}

// --- the child ---------------------------------------------------------------

// Lines: "group-open <group>", "group-text <group> <text>",
// "group-pin <group> <text>", "group-mention <group> <typed> <text>",
// "group-front <group>" (its window brought in front, as a click on it does)
// and "group-dump <group>", then those of chatpeer.h. Each answer ends with "end".
inline void runCommand(const QStringList &words)
{
    const QString command = words.value(0);
    if (!command.startsWith(QLatin1String("group-"))) {
        ChatPeer::runCommand(words);
        return;
    }
    GroupChatDialog *page = openPage(words.value(1));
    if (!page) {
        ChatPeer::say(QStringLiteral("end"));
        return;
    }
    if (command == QLatin1String("group-open"))
        ChatPeer::say(QStringLiteral("open ") + page->chatId());
    else if (command == QLatin1String("group-text"))
        ChatPeer::say(QStringLiteral("id ") + ChatPeer::sendText(page, words.mid(2).join(QLatin1Char(' '))));
    else if (command == QLatin1String("group-pin"))
        ChatPeer::say(QStringLiteral("id ") + sendPinned(page, words.mid(2).join(QLatin1Char(' '))));
    else if (command == QLatin1String("group-mention"))
        ChatPeer::say(QStringLiteral("id ") + sendMention(page, words.value(2), words.mid(3).join(QLatin1Char(' '))));
    else if (command == QLatin1String("group-front")) {
        // Through the X server: a focus request of an older time is dropped.
        xdotool({QStringLiteral("windowfocus"), QString::number(page->window()->winId())});
        const bool front = QTest::qWaitForWindowActive(page->window());
        ChatPeer::say(QStringLiteral("front ") + (front ? QStringLiteral("yes") : QStringLiteral("no")));
    } else if (command == QLatin1String("group-dump")) {
        for (const QString &line : describe(page))
            ChatPeer::say(line);
    }
    ChatPeer::say(QStringLiteral("end"));
}

} // namespace GroupPeer

#define VEL_GROUP_PEER_MAIN(TestObject, prepare) VEL_PEER_MAIN(TestObject, prepare, GroupPeer::runCommand)

#endif // GROUPPEER_H
