// The receiver and attachment lists of bulk messages: what a peer's list
// may hold, and names carrying the lists' own separators.
#include "Chat/Bulk/bulklists.h"

#include <QtTest>

class TestBulkLists : public QObject
{
    Q_OBJECT

private slots:
    void receivers_data();
    void receivers();
    void receivedIds_data();
    void receivedIds();
    void attachmentNamesStayWhole_data();
    void attachmentNamesStayWhole();
};

void TestBulkLists::receivers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("persons");
    QTest::addColumn<QStringList>("departments");
    QTest::newRow("people and a department") << "U1;Vel_Dept:D7;U2" << QStringList{"U1", "U2"} << QStringList{"D7"};
    QTest::newRow("empty entries") << ";U1;;" << QStringList{"U1"} << QStringList();
    QTest::newRow("department id after the last colon") << "Vel_Dept:x:D9" << QStringList() << QStringList{"D9"};
    QTest::newRow("prefix is case-sensitive") << "vel_dept:D9" << QStringList() << QStringList();
    QTest::newRow("ids that are not ids") << "U1 OR 1;../U2;U3\n;Vel_Dept:" << QStringList() << QStringList();
}

void TestBulkLists::receivers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, persons);
    QFETCH(QStringList, departments);
    const BulkLists::Receivers read = BulkLists::readReceivers(text);
    QCOMPARE(read.persons, persons);
    QCOMPARE(read.departments, departments);
    // Written back: persons first, then departments.
    QCOMPARE(BulkLists::readReceivers(BulkLists::writeReceivers(read)).persons, persons);
    QCOMPARE(BulkLists::readReceivers(BulkLists::writeReceivers(read)).departments, departments);
}

void TestBulkLists::receivedIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("ids and names") << "U1;Ann|U2;Bob;x" << QStringList{"U1", "U2"};
    QTest::newRow("a name holding the separator") << "U1;Ann|Smith|U2;Bob" << QStringList{"U1", "Smith", "U2"};
    QTest::newRow("a name that is no id") << "U1;Ann|Li Lei;x|U1;again" << QStringList{"U1"};
}

void TestBulkLists::receivedIds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, ids);
    QCOMPARE(BulkLists::readReceivedIds(text), ids);
}

void TestBulkLists::attachmentNamesStayWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "report.final.pdf";
    QTest::newRow("entry separator") << "a|b.txt";
    QTest::newRow("field separator and escape") << "50%/60%.xls";
    QTest::newRow("receiver separator and Chinese") << "报告;第二版.doc";
}

void TestBulkLists::attachmentNamesStayWhole()
{
    QFETCH(QString, name);
    const QList<BulkLists::Attachment> written{{name, 12, 1700000000000000, "GUID-1"}, {"next.txt", 3, 5, "GUID-2"}};
    const QString text = BulkLists::writeAttachments(written);
    QCOMPARE(text.count('|'), 1);
    const QList<BulkLists::Attachment> read = BulkLists::readAttachments(text);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0).name, name);
    QCOMPARE(read.at(0).size, quint64(12));
    QCOMPARE(read.at(0).modifiedMicros, qint64(1700000000000000));
    QCOMPARE(read.at(0).guid, QStringLiteral("GUID-1"));
    QCOMPARE(read.at(1).name, QStringLiteral("next.txt"));
}

QTEST_GUILESS_MAIN(TestBulkLists)
#include "tst_bulklists.moc"
