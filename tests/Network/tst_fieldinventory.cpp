// The inventory of fields read from outside against the code: every command
// of the routing table and every web reply the sources read has rows, every
// row that names a place is cut there with the bound it names, and a field
// kept as sent is one of the few known to be.
#include "Network/commandroutes.h"
#include "Network/fieldinventory.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using FieldInventory::Kind;

namespace {

QString sourceDir()
{
    return QStringLiteral(VEL_SOURCE_DIR "/src");
}

// Every function defined in the sources, by its qualified name (and by its
// bare name when it has no class), with its body.
const QMultiHash<QString, QString> &definitions()
{
    static const QMultiHash<QString, QString> found = [] {
        QMultiHash<QString, QString> bodies;
        static const QRegularExpression head(QStringLiteral("^[A-Za-z][^;(]*?\\b((?:[A-Za-z0-9_]+::)?~?[A-Za-z0-9_]+)\\("));
        QDirIterator files(sourceDir(), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QRegularExpressionMatch match = head.match(lines.at(i));
                if (!match.hasMatch())
                    continue;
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
        return bodies;
    }();
    return found;
}

// The functions that read a web reply's body: their names as defined.
QSet<QString> webReaders()
{
    static const QRegularExpression reads(
        QStringLiteral("reply->readAll\\(\\)|reply->read\\(|downloadedBytes\\(reply|readIcon\\(reply"));
    QSet<QString> readers;
    for (auto it = definitions().cbegin(); it != definitions().cend(); ++it) {
        if (reads.match(it.value()).hasMatch())
            readers.insert(it.key());
    }
    return readers;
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
    // Texts and lists with no bound, each with its reason (fieldinventory.cpp).
    const auto row = [](Command command, const char *name) {
        return QStringLiteral("command %1: %2").arg(commandNumber(command)).arg(QLatin1String(name));
    };
    const QSet<QString> known = {
        row(Command::MessageFetch, "body"),         row(Command::GroupFetch, "body"),
        row(Command::GroupList, "groups"),          row(Command::GroupMembers, "members"),
        row(Command::ContactList, "contacts"),      row(Command::BulkReaders, "readers"),
    };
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

QTEST_GUILESS_MAIN(TestFieldInventory)
#include "tst_fieldinventory.moc"
