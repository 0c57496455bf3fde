// The inventory of fields read from outside against the code: every command
// of the routing table and every web reply or file server's answer the
// sources read has rows, every row that names a place is cut there with the
// bound it names, and a field kept as sent is one of the few known to be.
// A command's handlers, and every function they hand its packet to, read
// only parameters and properties its rows cover; a web reply is never read
// whole, and every web request is capped while its reply arrives.
#include "Network/commandroutes.h"
#include "Network/fieldinventory.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <functional>

using FieldInventory::Kind;

Q_DECLARE_METATYPE(Command)

namespace {

QString sourceDir()
{
    return QStringLiteral(VEL_SOURCE_DIR "/src");
}

// Every function defined in a source text, by its qualified name (and by
// its bare name when it has no class), with its body.
void addDefinitions(const QString &text, QMultiHash<QString, QString> &bodies)
{
    // A constructor's line starts with its own qualified name.
    static const QRegularExpression head(
        QStringLiteral("^(?:[A-Za-z][^;(]*?[\\s*&])?((?:[A-Za-z0-9_]+::)?~?[A-Za-z0-9_]+)\\("));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = head.match(lines.at(i));
        if (!match.hasMatch())
            continue;
        // A body on the definition's own line.
        if (lines.at(i).contains(QLatin1Char('{')) && lines.at(i).trimmed().endsWith(QLatin1Char('}'))) {
            bodies.insert(match.captured(1), lines.at(i) + QLatin1Char('\n'));
            continue;
        }
        // A definition opens its body before any statement ends or
        // a blank line comes.
        int open = i;
        for (; open < lines.size(); ++open) {
            const QString line = lines.at(open).trimmed();
            if (line.endsWith(QLatin1Char('{')) || line.endsWith(QLatin1Char(';')) || line.isEmpty())
                break;
        }
        if (open == lines.size() || !lines.at(open).trimmed().endsWith(QLatin1Char('{')))
            continue;
        QString body;
        int j = i;
        for (; j < lines.size() && lines.at(j) != QLatin1String("}"); ++j)
            body += lines.at(j) + QLatin1Char('\n');
        bodies.insert(match.captured(1), body);
        i = j;
    }
}

// Where a signal goes: the slots a source text connects to it, by the
// signal's name, whatever the connection's type.
void addConnections(const QString &text, QMultiHash<QString, QString> &receivers)
{
    static const QRegularExpression connection(
        QStringLiteral("&\\w+::(\\w+),\\s*[^,()]+,\\s*&(\\w+::\\w+)\\s*(?:,[^();]*(?:\\([^();]*\\))?[^();]*)?\\)"));
    for (auto it = connection.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        receivers.insert(match.captured(1), match.captured(2));
    }
}

// The functions and connections of the sources.
struct Sources
{
    QMultiHash<QString, QString> definitions;
    QMultiHash<QString, QString> receivers;
};

const Sources &sources()
{
    static const Sources found = [] {
        Sources all;
        QDirIterator files(sourceDir(), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            addDefinitions(text, all.definitions);
            addConnections(text, all.receivers);
        }
        return all;
    }();
    return found;
}

const QMultiHash<QString, QString> &definitions()
{
    return sources().definitions;
}

// The functions that read a web reply's body: their names as defined.
QSet<QString> webReaders()
{
    static const QRegularExpression reads(
        QStringLiteral("reply->readAll\\(\\)|reply->read\\(|downloadedBytes\\(reply|readIcon\\(reply|readReply\\(reply"
                       "|m_link\\.read\\(|BoundedReply::take\\("));
    QSet<QString> readers;
    for (auto it = definitions().cbegin(); it != definitions().cend(); ++it) {
        if (reads.match(it.value()).hasMatch())
            readers.insert(it.key());
    }
    return readers;
}

// The functions that make a web request without capping its reply while it
// arrives (BoundedReply::cap, or capDownload, which is made of it): such a
// reply buffers all a server sends.
struct Requests
{
    QStringList made;
    QStringList uncapped;
};

Requests webRequests(const QMultiHash<QString, QString> &bodies)
{
    static const QRegularExpression request(QStringLiteral(
        "(?:->|\\.)(?:get|post|put|head|deleteResource|sendCustomRequest)\\((?:QNetworkRequest\\(|request\\b)"));
    static const QRegularExpression capped(QStringLiteral("BoundedReply::cap\\(|capDownload\\("));
    Requests found;
    for (auto it = bodies.cbegin(); it != bodies.cend(); ++it) {
        if (!request.match(it.value()).hasMatch())
            continue;
        found.made << it.key();
        if (!capped.match(it.value()).hasMatch())
            found.uncapped << it.key();
    }
    found.made.sort();
    found.uncapped.sort();
    return found;
}

// The files that make an access manager of Qt's own, not the gate: its
// replies would carry no bound from the moment they are made.
QStringList plainManagers(const QHash<QString, QString> &texts)
{
    static const QRegularExpression plain(QStringLiteral(
        "make_unique<QNetworkAccessManager>|new QNetworkAccessManager\\b|^\\s*QNetworkAccessManager\\s+\\w+\\s*[;{(]"),
        QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (plain.match(it.value()).hasMatch())
            found << it.key();
    }
    found.sort();
    return found;
}

QHash<QString, QString> sourceTexts()
{
    QHash<QString, QString> texts;
    QDirIterator files(sourceDir(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            texts.insert(QDir(sourceDir()).relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll()));
    }
    return texts;
}

// What a function reads of the packet it takes (its first Packet parameter)
// and the calls it hands that packet to: "emit name" for a signal.
struct PacketUse
{
    QSet<QString> reads;
    QSet<QString> handedTo;
};

// The arguments of the call whose '(' is at open, split at its own commas
// (not those of calls, lambdas or braces inside it).
QStringList callArguments(const QString &body, int open)
{
    QStringList arguments;
    QString current;
    int depth = 0;
    for (int i = open; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('"')) {
            const int end = body.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                break;
            current += body.midRef(i, end - i + 1);
            i = end;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            if (depth++ == 0)
                continue;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth == 0) {
                arguments << current.trimmed();
                return arguments;
            }
        } else if (c == QLatin1Char(',') && depth == 1) {
            arguments << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return arguments;
}

// The names the packet goes by in a body: its parameter and every copy made
// of it, a lambda's capture as much as a local.
QSet<QString> packetNames(const QString &body, const QString &parameter)
{
    QSet<QString> names = {parameter};
    QStringList todo = {parameter};
    while (!todo.isEmpty()) {
        const QString n = QRegularExpression::escape(todo.takeLast());
        const QRegularExpression copies[] = {
            QRegularExpression(QStringLiteral("(\\w+)\\s*=\\s*(?:\\*\\s*)?(?:std::move\\(\\s*)?\\b") + n
                               + QStringLiteral("\\b\\s*\\)?\\s*[;,\\]]")),
            QRegularExpression(QStringLiteral("\\b(?:Packet|auto)\\s+(\\w+)\\s*[({]\\s*\\*?\\s*\\b") + n
                               + QStringLiteral("\\b\\s*[)}]")),
        };
        for (const QRegularExpression &copy : copies) {
            for (auto it = copy.globalMatch(body); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (!names.contains(name)) {
                    names.insert(name);
                    todo << name;
                }
            }
        }
    }
    return names;
}

PacketUse packetUse(const QString &body)
{
    PacketUse use;
    static const QRegularExpression parameter(QStringLiteral("\\bPacket\\s*[*&]\\s*(\\w+)"));
    const QRegularExpressionMatch named = parameter.match(body.left(body.indexOf(QLatin1Char('{'))));
    if (!named.hasMatch())
        return use;
    const QSet<QString> names = packetNames(body, named.captured(1));
    const auto each = [&body](const QString &pattern, const std::function<void(const QRegularExpressionMatch &)> &take) {
        for (auto it = QRegularExpression(pattern).globalMatch(body); it.hasNext();)
            take(it.next());
    };
    for (const QString &name : names) {
        const QString p = QRegularExpression::escape(name);
        const QString on = QStringLiteral("\\b") + p + QStringLiteral("(?:->|\\.)");
        each(on + QStringLiteral("parameterAt\\((\\d+)"),
             [&use](const QRegularExpressionMatch &m) { use.reads.insert(QLatin1Char('p') + m.captured(1)); });
        each(on + QStringLiteral("(?:property|hasProperty)\\((?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\""),
             [&use](const QRegularExpressionMatch &m) { use.reads.insert(m.captured(1)); });
        // Accessors such as PacketText::property(packet, "key").
        each(QStringLiteral("\\b\\w+\\(") + p + QStringLiteral(", \"([^\"]+)\""),
             [&use](const QRegularExpressionMatch &m) { use.reads.insert(m.captured(1)); });
        each(on + QStringLiteral("(?:body|document)\\(\\)"),
             [&use](const QRegularExpressionMatch &) { use.reads.insert(QStringLiteral("body")); });
        each(on + QStringLiteral("(?:parameters|parameterCount|parameterLine)\\("),
             [&use](const QRegularExpressionMatch &) { use.reads.insert(QStringLiteral("parameters")); });
        each(on + QStringLiteral("properties\\("),
             [&use](const QRegularExpressionMatch &) { use.reads.insert(QStringLiteral("properties")); });
        // A property by a name made at run time cannot be checked.
        each(on + QStringLiteral("(?:property|hasProperty)\\((?!QStringLiteral\\(\"|QLatin1String\\(\")"),
             [&use](const QRegularExpressionMatch &) {
                 use.reads.insert(QStringLiteral("(a computed property name)"));
             });
    }
    // Every call, its arguments whole however deep their own parentheses go.
    each(QStringLiteral("(emit\\s+)?\\b(\\w+)\\s*\\("), [&](const QRegularExpressionMatch &m) {
        const QStringList arguments = callArguments(body, m.capturedEnd() - 1);
        const bool handed = std::any_of(arguments.cbegin(), arguments.cend(), [&names](const QString &argument) {
            QString bare = argument;
            if (bare.startsWith(QLatin1Char('*')))
                bare = bare.mid(1).trimmed();
            if (bare.startsWith(QLatin1String("std::move(")) && bare.endsWith(QLatin1Char(')')))
                bare = bare.mid(10, bare.size() - 11).trimmed();
            return names.contains(bare);
        });
        if (!handed)
            return;
        if (arguments.value(1).startsWith(QLatin1Char('"')))
            return; // an accessor, read above
        // The table's own look-up: it reaches the handlers the route names.
        static const QSet<QString> notHandedOn = {QStringLiteral("getPacket"), QStringLiteral("Q_UNUSED"),
                                                  QStringLiteral("if"),        QStringLiteral("return"),
                                                  QStringLiteral("while"),     QStringLiteral("switch")};
        // A copy made by construction, followed as one of its names.
        if (notHandedOn.contains(m.captured(2)) || names.contains(m.captured(2)))
            return;
        use.handedTo.insert((m.captured(1).isEmpty() ? QString() : QStringLiteral("emit ")) + m.captured(2));
    });
    return use;
}

// One command as its handlers read it, against its rows.
struct HandlerReads
{
    QHash<QString, QStringList> reads; // what is read, by whom
    QSet<QString> listed;              // what the rows say they cover
    QStringList faults;                // functions not found, packets handed to functions no row names
};

QString routeHandlers(Command command)
{
    struct Route
    {
        Command command;
        const char *handlers;
    };
#define SESSION(f) " SessionController::" #f
#define WEB(f) " WebApplicationService::" #f
#define CHAT(f) " ChatManager::" #f
#define DIRECTORY(f) " DataManager::" #f
#define GROUPS(f) " GroupPackets::" #f
#define CONTACTS(f) " ContactPackets::" #f
#define DISPATCHER(f) " PacketDispatcher::" #f
#define BEHIND(handler) handler
#define NOBODY ""
#define ROUTE(command, first, arrival, handler, then) {Command::command, handler then},
    static const Route routes[] = {VEL_COMMAND_ROUTES(ROUTE)};
#include "Network/commandroutesdone.h"
    QString handlers;
    for (const Route &route : routes) {
        if (route.command == command)
            handlers += QLatin1String(route.handlers);
    }
    return handlers;
}

// Follows the packet from the functions in todo through every function and
// slot it is handed to; known names the functions a row allows it to reach.
void follow(QStringList todo, const QStringList &known, const Sources &in, HandlerReads &result)
{
    QSet<QString> done;
    while (!todo.isEmpty()) {
        const QString function = todo.takeLast();
        if (done.contains(function))
            continue;
        done.insert(function);
        const QStringList bodies = in.definitions.values(function);
        if (bodies.isEmpty())
            result.faults << function + QStringLiteral(" is not defined");
        for (const QString &body : bodies) {
            const PacketUse use = packetUse(body);
            for (const QString &key : use.reads)
                result.reads[key] << function;
            for (const QString &callee : use.handedTo) {
                if (callee.startsWith(QLatin1String("emit "))) {
                    todo << in.receivers.values(callee.mid(5));
                    continue;
                }
                bool named = false;
                for (const QString &candidate : known) {
                    if (candidate == callee || candidate.endsWith(QStringLiteral("::") + callee)) {
                        todo << candidate;
                        named = true;
                    }
                }
                if (!named)
                    result.faults << function + QStringLiteral(" hands the packet to ") + callee
                            + QStringLiteral(", which no row names");
            }
        }
    }
}

HandlerReads handlerReads(Command command, const QString &leftOut = QString())
{
    HandlerReads result;
    QStringList known = routeHandlers(command).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList todo = known;
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        if (field.reply || field.command != command)
            continue;
        if (*field.place)
            known << QString::fromLatin1(field.place);
        if (field.readers)
            known << QString::fromLatin1(field.readers).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (field.reads) {
            for (const QString &key : QString::fromLatin1(field.reads).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (key != leftOut)
                    result.listed.insert(key);
            }
        }
    }
    follow(todo, known, sources(), result);
    return result;
}

QList<Command> routedCommands()
{
#define ROUTE(command, first, arrival, handler, then) Command::command,
    const QList<Command> routed = {VEL_COMMAND_ROUTES(ROUTE)};
#include "Network/commandroutesdone.h"
    return routed;
}

QString commandName(Command command)
{
    return QStringLiteral("command %1").arg(commandNumber(command));
}

QString rowName(const FieldInventory::Field &field)
{
    const QString source = field.reply ? QString::fromLatin1(field.reply)
                                       : QStringLiteral("command %1").arg(commandNumber(field.command));
    return source + QStringLiteral(": ") + QString::fromLatin1(field.name);
}

} // namespace

class TestFieldInventory : public QObject
{
    Q_OBJECT

private slots:
    void everyRoutedCommandHasRows();
    void everyWebReplyReadHasRows();
    void rowsAreCutWhereTheySay_data();
    void rowsAreCutWhereTheySay();
    void fieldsKeptAsSentAreKnown();
    void handlersReadOnlyWhatRowsCover();
    void aFieldReadWithoutARowIsFound_data();
    void aFieldReadWithoutARowIsFound();
    void thePacketIsFollowedWhereverItGoes_data();
    void thePacketIsFollowedWhereverItGoes();
    void webRepliesAreReadWithABound();
    void webRequestsAreCappedWhileTheyArrive();
};

void TestFieldInventory::everyRoutedCommandHasRows()
{
    QSet<quint16> listed;
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        if (!field.reply)
            listed.insert(commandNumber(field.command));
    }
#define ROUTE(command, first, arrival, handler, then) #command,
    const char *routedNames[] = {VEL_COMMAND_ROUTES(ROUTE)};
#undef ROUTE
#define ROUTE(command, first, arrival, handler, then) Command::command,
    const Command routed[] = {VEL_COMMAND_ROUTES(ROUTE)};
#include "Network/commandroutesdone.h"
    QStringList missing;
    for (std::size_t i = 0; i < std::size(routed); ++i) {
        if (!listed.contains(commandNumber(routed[i])))
            missing << QString::fromLatin1(routedNames[i]);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no inventory rows: ") + missing.join(QLatin1String(", "))));
}

void TestFieldInventory::everyWebReplyReadHasRows()
{
    QSet<QString> replies;
    QSet<QString> readers;
    for (const FieldInventory::WebReply &reply : FieldInventory::webReplies()) {
        replies.insert(QString::fromLatin1(reply.name));
        readers.insert(QString::fromLatin1(reply.reader));
    }
    const QSet<QString> read = webReaders();
    QVERIFY2(read.size() >= 10, "the sources were not found");
    QStringList missing = (read - readers).values();
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("reads a web reply with no inventory rows: ")
                                           + missing.join(QLatin1String(", "))));

    QSet<QString> withRows;
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        if (field.reply) {
            QVERIFY2(replies.contains(QString::fromLatin1(field.reply)), field.reply);
            withRows.insert(QString::fromLatin1(field.reply));
        }
    }
    QCOMPARE(withRows, replies);
}

void TestFieldInventory::rowsAreCutWhereTheySay_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("bound");
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        if (*field.place)
            QTest::newRow(qPrintable(rowName(field))) << QString::fromLatin1(field.place)
                                                      << QString::fromLatin1(field.bound);
    }
}

void TestFieldInventory::rowsAreCutWhereTheySay()
{
    QFETCH(QString, place);
    QFETCH(QString, bound);
    const QStringList bodies = definitions().values(place);
    const bool cut = bodies.join(QString()).contains(bound);
    QVERIFY2(cut, qPrintable(place + QString::fromLatin1(bodies.isEmpty() ? " is not defined: " : " does not use ") + bound));
}

void TestFieldInventory::fieldsKeptAsSentAreKnown()
{
    // Texts and lists with no bound, each with its reason (fieldinventory.cpp):
    // none is left.
    const QSet<QString> known;
    QSet<QString> unbounded;
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        const bool bounded = field.most > 0 && *field.place && *field.bound;
        if (field.kind == Kind::None || field.kind == Kind::Key)
            continue;
        if (!bounded)
            unbounded.insert(rowName(field));
    }
    QCOMPARE(unbounded, known);
}

void TestFieldInventory::handlersReadOnlyWhatRowsCover()
{
    // Read by a handler and in no row yet: each comes with its row and bound.
    const auto read = [](Command command, const char *key) {
        return commandName(command) + QStringLiteral(": ") + QLatin1String(key);
    };
    const QSet<QString> awaitingRows = {
    };
    QSet<QString> uncovered;
    QStringList faults;
    QSet<quint16> seen;
    for (const Command command : routedCommands()) {
        if (seen.contains(commandNumber(command)))
            continue;
        seen.insert(commandNumber(command));
        const HandlerReads found = handlerReads(command);
        for (auto it = found.reads.cbegin(); it != found.reads.cend(); ++it) {
            if (!found.listed.contains(it.key()))
                uncovered.insert(read(command, qPrintable(it.key())));
        }
        for (const QString &key : found.listed) {
            if (!found.reads.contains(key))
                faults << commandName(command) + QStringLiteral(": a row covers ") + key
                        + QStringLiteral(", which no handler reads");
        }
        for (const QString &fault : found.faults)
            faults << commandName(command) + QStringLiteral(": ") + fault;
    }
    QVERIFY2(seen.size() > 50, "the routing table was not read");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QStringList extra = (uncovered - awaitingRows).values();
    extra.sort();
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("read with no row: ") + extra.join(QLatin1String(", "))));
    QCOMPARE(uncovered, awaitingRows);
}

void TestFieldInventory::aFieldReadWithoutARowIsFound_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reader");
    QTest::newRow("a group notice's sender name") << Command::GroupMessageNotice << "p5"
                                                  << "GroupMessageReceiver::handleNotice";
    QTest::newRow("a group message's sender name") << Command::GroupFetch << "sendername"
                                                   << "GroupMessageReceiver::handleAnswer";
    QTest::newRow("a message's subject") << Command::MessageFetch << "subject"
                                         << "ChatManager::handleMsgReceiveMsgPacket";
    QTest::newRow("a group event's owner name") << Command::GroupEvent << "p5" << "GroupPackets::handleEvent";
}

void TestFieldInventory::aFieldReadWithoutARowIsFound()
{
    // The real handlers against the rows without the one that covers key.
    QFETCH(Command, command);
    QFETCH(QString, key);
    QFETCH(QString, reader);
    const HandlerReads found = handlerReads(command, key);
    QVERIFY(!found.listed.contains(key));
    QVERIFY2(found.reads.value(key).contains(reader), qPrintable(found.reads.keys().join(QLatin1Char(' '))));
}

void TestFieldInventory::thePacketIsFollowedWhereverItGoes_data()
{
    // A handler Fixture::handle of a command whose rows name Fixture::deep;
    // "secret" is read where reader says, or the packet reaches a function no
    // row names.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("fault");
    const QString deep = QStringLiteral("\nvoid Fixture::deep(const Packet &packet, const QString &)\n{\n"
                                        "    show(packet.property(QStringLiteral(\"secret\")));\n}\n");
    const QString handle = QStringLiteral("void Fixture::handle(const Packet &packet)\n{\n%1\n}\n");
    QTest::newRow("handed on with a call among its arguments")
        << handle.arg(QStringLiteral("    deep(packet, QString());")) + deep << "Fixture::deep" << QString();
    QTest::newRow("handed to a function no row names, with a call among its arguments")
        << handle.arg(QStringLiteral("    helper(trimmed(name()), packet, QString());")) + deep << QString()
        << "Fixture::handle hands the packet to helper, which no row names";
    QTest::newRow("emitted to a queued slot")
        << QStringLiteral("Fixture::Fixture()\n{\n    connect(this, &Fixture::arrived, this, &Fixture::deep, "
                          "Qt::QueuedConnection);\n}\n\n")
               + handle.arg(QStringLiteral("    emit arrived(packet);")) + deep
        << "Fixture::deep" << QString();
    QTest::newRow("emitted to a slot connected once and queued, over lines")
        << QStringLiteral("Fixture::Fixture()\n{\n    connect(m_link, &Link::arrived, this, &Fixture::deep,\n"
                          "            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));\n}\n\n")
               + handle.arg(QStringLiteral("    emit arrived(packet);")) + deep
        << "Fixture::deep" << QString();
    const QString held = QStringLiteral(
        "    QTimer::singleShot(0, this, [held = packet] { show(held.property(QStringLiteral(\"secret\"))); });");
    QTest::newRow("read in a lambda holding a copy") << handle.arg(held) << "Fixture::handle" << QString();
    QTest::newRow("handed on from a lambda holding a copy")
        << handle.arg(QStringLiteral("    const Packet copy(packet);\n"
                                     "    post([this, later = copy]() mutable { deep(later, QString()); });"))
               + deep
        << "Fixture::deep" << QString();
}

void TestFieldInventory::thePacketIsFollowedWhereverItGoes()
{
    QFETCH(QString, source);
    QFETCH(QString, reader);
    QFETCH(QString, fault);
    Sources fixture;
    addDefinitions(source, fixture.definitions);
    addConnections(source, fixture.receivers);
    HandlerReads found;
    follow({QStringLiteral("Fixture::handle")}, {QStringLiteral("Fixture::handle"), QStringLiteral("Fixture::deep")},
           fixture, found);
    QCOMPARE(found.faults.join(QLatin1Char('\n')), fault);
    if (!reader.isEmpty())
        QCOMPARE(found.reads.value(QStringLiteral("secret")), QStringList{reader});
}

void TestFieldInventory::webRepliesAreReadWithABound()
{
    // A reply read whole holds what the server sends; only a file written as
    // it comes may be.
    QSet<QString> writtenAsItComes;
    for (const FieldInventory::Field &field : FieldInventory::fields()) {
        if (field.reply && field.kind == Kind::None)
            writtenAsItComes.insert(QString::fromLatin1(field.reply));
    }
    QStringList unbounded;
    for (const FieldInventory::WebReply &reply : FieldInventory::webReplies()) {
        const QString body = definitions().values(QString::fromLatin1(reply.reader)).join(QString());
        if (body.contains(QLatin1String("reply->readAll()"))
            && !writtenAsItComes.contains(QString::fromLatin1(reply.name)))
            unbounded << QString::fromLatin1(reply.reader);
    }
    QVERIFY2(unbounded.isEmpty(), qPrintable(QStringLiteral("read whole: ") + unbounded.join(QLatin1String(", "))));
}

void TestFieldInventory::webRequestsAreCappedWhileTheyArrive()
{
    const Requests found = webRequests(definitions());
    QVERIFY2(found.made.size() >= 8, qPrintable(found.made.join(QLatin1String(", "))));
    QVERIFY2(found.uncapped.isEmpty(), qPrintable(QStringLiteral("a web request whose reply is not capped: ")
                                                  + found.uncapped.join(QLatin1String(", "))));
    QVERIFY(definitions().values(QStringLiteral("AvatarCache::capDownload")).join(QString()).contains(
        QLatin1String("BoundedReply::cap(")));

    // The check finds a request that skips the cap, and passes the same one capped.
    QMultiHash<QString, QString> sources;
    sources.insert(QStringLiteral("Icons::fetch"), QStringLiteral("void Icons::fetch(const QUrl &url)\n{\n"
                                                                  "    QNetworkReply *reply = m_network->get(QNetworkRequest(url));\n"
                                                                  "    connect(reply, &QNetworkReply::finished, this, &Icons::done);\n"));
    sources.insert(QStringLiteral("Form::send"), QStringLiteral("void Form::send()\n{\n"
                                                                "    m_reply = BoundedReply::cap(m_network.post(request, body), 1024);\n"));
    const Requests synthetic = webRequests(sources);
    QCOMPARE(synthetic.made, (QStringList{QStringLiteral("Form::send"), QStringLiteral("Icons::fetch")}));
    QCOMPARE(synthetic.uncapped, QStringList{QStringLiteral("Icons::fetch")});

    // Every request goes through the gate, which bounds each reply as it is
    // made and asks for no encoding it would have to inflate.
    const QHash<QString, QString> texts = sourceTexts();
    QVERIFY2(plainManagers(texts).isEmpty(), qPrintable(QStringLiteral("an access manager that is not the gate: ")
                                                        + plainManagers(texts).join(QLatin1String(", "))));
    QVERIFY(texts.value(QStringLiteral("velapplication.cpp")).contains(QLatin1String("std::make_unique<WebGate>()")));
    const QString gate = definitions().values(QStringLiteral("WebGate::createRequest")).join(QString());
    QVERIFY(gate.contains(QLatin1String("BoundedReply::admit(")));
    QVERIFY(gate.contains(QLatin1String("\"Accept-Encoding\", \"identity\"")));
    const QHash<QString, QString> managers{
        {QStringLiteral("a.cpp"), QStringLiteral("    m_network = std::make_unique<QNetworkAccessManager>();\n")},
        {QStringLiteral("b.h"), QStringLiteral("    QNetworkAccessManager m_network;\n")},
        {QStringLiteral("c.cpp"), QStringLiteral("    auto *n = new QNetworkAccessManager(this);\n")},
        {QStringLiteral("d.h"), QStringLiteral("    QNetworkAccessManager &m_network;\n    WebGate m_gate;\n")},
    };
    QCOMPARE(plainManagers(managers),
             (QStringList{QStringLiteral("a.cpp"), QStringLiteral("b.h"), QStringLiteral("c.cpp")}));
}

QTEST_GUILESS_MAIN(TestFieldInventory)
#include "tst_fieldinventory.moc"
