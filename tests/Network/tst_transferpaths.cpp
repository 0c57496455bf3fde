// Names of received files, temporary companions and the checks a received
// zip passes before it is unpacked.
#include "Network/transferpaths.h"
#include "support/testfiles.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A zip with the given entries; a name ending in "@link" becomes a symbolic link.
void makeZip(const QString &path, const QStringList &names, const QByteArray &extra = QByteArray())
{
    // Returns nothing because QVERIFY leaves its function with a plain return.
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    // Taken by value, since the link marker is cut off the name below.
    for (QString name : names) {
        const bool link = name.endsWith(QStringLiteral("@link"));
        if (link)
            name.chop(5);
        QuaZipNewInfo info(name);
        // extraGlobal goes into the entry's central directory header, the place the bounded check
        // looks at.
        info.extraGlobal = extra;
        // The upper 16 bits of the external attributes hold the Unix mode. Octal 0120777 is
        // 0xA1FF, a symbolic link with all permissions, so the field becomes 0xA1FF0000.
        if (link)
            info.externalAttr = quint32(0120777) << 16;
        QuaZipFile file(&zip);
        QVERIFY(file.open(QIODevice::WriteOnly, info));
        // A link's data is the path it points to. Other entries contain their own name, which lets
        // the tests tell from the content which entry a file came from.
        file.write(link ? QByteArray("/etc/passwd") : name.toUtf8());
        // The zip takes one open entry at a time, so this has to come before the next one opens.
        file.close();
    }
    // Closing writes the central directory; without it the file could not be read as a zip.
    zip.close();
}

// Only a central directory of count entries and its end record: enough for
// the check, which reads nothing else.
QByteArray directoryOnlyZip(int count, int extraBytes = 0)
{
    // Writes the lowest bytes of value first, as zip stores numbers: 300 in two bytes gives 0x2C
    // 0x01.
    auto le = [](quint32 value, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
        return out;
    };
    QByteArray directory;
    for (int i = 0; i < count; ++i) {
        // The names are the running numbers "0", "1" and so on, so no two entries collide.
        const QByteArray name = QByteArray::number(i);
        // A directory header has 46 fixed bytes: the name length at offset 28, the extra field
        // length at 30, then the name and the extra bytes. With 300 entries of 8000 extra bytes
        // the directory comes to 300 * 8046 + 790 = 2,414,590 bytes.
        directory += QByteArray("PK\x01\x02", 4) + QByteArray(24, '\0') + le(quint32(name.size()), 2)
            + le(quint32(extraBytes), 2) + QByteArray(14, '\0') + name + QByteArray(extraBytes, '\0');
    }
    // The end record holds the count twice, at offsets 8 and 10, then the directory's size, its
    // offset 0 because nothing stands before it, and an empty comment. The counts have 16 bits, so
    // count must stay below 65536.
    return directory + QByteArray("PK\x05\x06", 4) + QByteArray(4, '\0') + le(quint32(count), 2)
        + le(quint32(count), 2) + le(quint32(directory.size()), 4) + le(0, 4) + le(0, 2);
}

} // namespace

// Exercises TransferPaths on real files in temporary folders. The tests follow a received file:
// its name is cleaned, a free path is found, a temporary companion is created, and a zip is
// checked and unpacked. Slots ending in _data supply the rows for the slot of the same name. For
// zips two things are checked again and again: the reason for a refusal, and that a refusal leaves
// nothing on disk.
class TestTransferPaths : public QObject
{
    Q_OBJECT

private slots:
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        // Just the last path element is used, and a backslash separates like a slash, so no folder
        // part of a sent name survives.
        QTest::newRow("parent") << "../x" << "x";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        QTest::newRow("subfolder") << "a/b" << "b";
        QTest::newRow("backslash") << "..\\..\\boot.ini" << "boot.ini";
        // An empty result means that no usable name is left; the caller has to deal with that
        // before building a path.
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("hidden") << ".bashrc" << "bashrc";
        // The name ends at the NUL, and that cut comes before the last element is taken; the other
        // way round the result would be "x".
        QTest::newRow("nul") << QStringLiteral("ok.png") + QChar(0) + QStringLiteral("/../../x") << "ok.png";
        // What follows the last slash is empty, and the folder's name is not used in its place.
        QTest::newRow("trailing slash") << "dir/" << "";
        QTest::newRow("chinese") << "报告 final.bin" << "报告 final.bin";
        // Direction controls would show "invoice\u202Efdp.exe" as "invoiceexe.pdf".
        QTest::newRow("right-to-left override") << QString::fromUtf8("invoice\u202Efdp.exe") << "invoicefdp.exe";
        QTest::newRow("other direction controls")
            << QString::fromUtf8("\u200Fa\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200E\u061C.txt")
            << "abcdefghi.txt";
        // The override stands before the dot. Stripping dots first and controls afterwards would
        // leave ".bashrc", a hidden file.
        QTest::newRow("control hides the leading dot") << QString::fromUtf8("\u202E.bashrc") << "bashrc";
        QTest::newRow("space before dot") << " .bashrc" << "bashrc";
        QTest::newRow("newline before dot") << "\n.I" << "I";
        QTest::newRow("space before dot dot") << " .." << "";
        // Blanks and dots are stripped as one mixed run. Removing the dots once and then the
        // spaces once would stop at ".x".
        QTest::newRow("dot space dot") << ". .x" << "x";
        QTest::newRow("tabs and dots") << "\t. .\t.z" << "z";
        QTest::newRow("space, control, dot") << QString::fromUtf8(" \u202E.x") << "x";
        QTest::newRow("folder then space dot") << "a/ ..b" << "b";
        // Lands in the folder, not among Qt's resources.
        QTest::newRow("leading colon") << ":report.txt" << ":report.txt";
        // 296 + 4 = 300 characters are cut to MaxNameBytes. The stem gives way and ".pdf" stays,
        // so the file keeps its type.
        QTest::newRow("300 characters")
            << QString(296, 'a') + ".pdf" << QString(TransferPaths::MaxNameBytes - 4, 'a') + ".pdf";
        // ".tar.gz" counts as one suffix of seven characters, and the stem is shortened by that
        // much.
        QTest::newRow("300 characters, whole suffix")
            << QString(293, 'a') + ".tar.gz" << QString(TransferPaths::MaxNameBytes - 7, 'a') + ".tar.gz";
        // Three bytes each in UTF-8: cut at a character, never inside one.
        QTest::newRow("300 chinese characters")
            << QString(296, QChar(0x62A5)) + ".pdf" << QString((TransferPaths::MaxNameBytes - 4) / 3, QChar(0x62A5)) + ".pdf";
        QTest::newRow("long without suffix") << QString(300, 'b') << QString(TransferPaths::MaxNameBytes, 'b');
        // The suffix alone is longer than the limit, so keeping it whole is impossible and the end
        // of the name is cut.
        QTest::newRow("long suffix is cut too") << "a." + QString(300, 'c') << "a." + QString(TransferPaths::MaxNameBytes - 2, 'c');
    }

    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(TransferPaths::safeFileName(name), safe);
        // The download lands under it and its companions beside it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (safe.isEmpty())
            return;
        // The folder is new and empty, so freePath() returns the name without a number.
        const QString target = TransferPaths::freePath(dir.path(), safe);
        // The longest companion adds 14 bytes, "(12).unzip.tmp". Creating it shows that
        // MaxNameBytes leaves room for it below the file system's own limit on a name.
        for (const char *companion : {"", "(12).unzip.tmp", "(12).zip.tmp"}) {
            QFile file(target + QLatin1String(companion));
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        }
    }

    void safeFileNameNeverHidesOrEscapes()
    {
        // Every name up to five characters long from the characters that
        // the cleaning steps act on.
        const QStringList alphabet{" ", ".", "\n", "\t", "a", "/", QString(QChar(0x202E))};
        QStringList names{QString()};
        for (int length = 1; length <= 5; ++length) {
            // A copy, because names grows inside the loop and iterating over it directly would
            // break.
            const QStringList shorter = names;
            for (const QString &name : shorter) {
                // Extends just the names of the previous length, so no name is built twice. Seven
                // characters give 1 + 7 + 49 + 343 + 2401 + 16807 = 19608 names.
                if (name.size() == length - 1) {
                    for (const QString &c : alphabet)
                        names.append(name + c);
                }
            }
        }
        for (const QString &name : qAsConst(names)) {
            const QString safe = TransferPaths::safeFileName(name);
            // The part after the last slash, or the whole name when it has none: "a/." gives ".",
            // so its safe name must be empty.
            const QString last = name.section(QLatin1Char('/'), -1);
            // On failure the name is printed percent-encoded, since newlines and direction
            // controls would be unreadable in the log.
            QVERIFY2(!safe.startsWith(QLatin1Char('.')) && !safe.contains(QLatin1Char('/'))
                         && !safe.contains(QChar(0x202E)),
                     qPrintable(name.toUtf8().toPercentEncoding()));
            // Only a last element without a usable character leaves nothing.
            QVERIFY2(safe.isEmpty() == !last.contains(QLatin1Char('a')),
                     qPrintable(name.toUtf8().toPercentEncoding()));
        }
    }

    void freePathKeepsTheWholeSuffix()
    {
        QTemporaryDir dir;
        // A name that is not taken comes back unchanged; numbering starts at 1 and goes up to the
        // first gap.
        QCOMPARE(TransferPaths::freePath(dir.path(), "a.tar.gz"), dir.filePath("a.tar.gz"));
        writeFile(dir.filePath("a.tar.gz"), "1");
        QCOMPARE(TransferPaths::freePath(dir.path(), "a.tar.gz"), dir.filePath("a(1).tar.gz"));
        writeFile(dir.filePath("a(1).tar.gz"), "2");
        QCOMPARE(TransferPaths::freePath(dir.path(), "a.tar.gz"), dir.filePath("a(2).tar.gz"));
        // Without a suffix the number goes to the end.
        writeFile(dir.filePath("README"), "3");
        QCOMPARE(TransferPaths::freePath(dir.path(), "README"), dir.filePath("README(1)"));
    }

    // "(1)" goes before the last suffix, so a name with dots in its stem
    // keeps them; only a known double suffix stays whole.
    void freePathNumbersBeforeTheLastSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("one suffix") << "report.doc" << "report(1).doc";
        QTest::newRow("dots in the stem") << "minutes.2024.03.pdf" << "minutes.2024.03(1).pdf";
        QTest::newRow("version in the name") << "setup-1.2.exe" << "setup-1.2(1).exe";
        QTest::newRow("tar.gz") << "a.tar.gz" << "a(1).tar.gz";
        // The double suffix is recognised in upper case too, and its spelling is kept.
        QTest::newRow("tar.bz2, upper case") << "b.TAR.BZ2" << "b(1).TAR.BZ2";
        QTest::newRow("tar.xz with dotted stem") << "src-1.0.tar.xz" << "src-1.0(1).tar.xz";
        // With nothing in front of it ".tar.gz" is not treated as a double suffix, and the number
        // goes before ".gz" as for other names.
        QTest::newRow("only the double suffix") << ".tar.gz" << ".tar(1).gz";
        QTest::newRow("gz alone") << "log.gz" << "log(1).gz";
        QTest::newRow("no suffix") << "README" << "README(1)";
        // The suffix is the bare dot here, so the number still goes in front of it.
        QTest::newRow("ends with a dot") << "notes." << "notes(1).";
    }

    void freePathNumbersBeforeTheLastSuffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, numbered);
        QTemporaryDir dir;
        writeFile(dir.filePath(name), "taken");
        QCOMPARE(TransferPaths::freePath(dir.path(), name), dir.filePath(numbered));
    }

    void temporaryCompanionTakesTheFirstFreeName()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath("f.bin");
        // Both leftovers belong to the same target, so the third candidate, "(2)", is the first
        // free one. An existing companion is neither reused nor overwritten, as the last check on
        // its content shows.
        writeFile(target + ".tmp", "old");
        writeFile(target + "(1).tmp", "old");
        QFile file;
        QString error;
        QVERIFY(TransferPaths::createTemporary(target, ".tmp", &file, &error));
        QCOMPARE(file.fileName(), target + "(2).tmp");
        QCOMPARE(readFile(target + ".tmp"), QByteArray("old"));

        // The folder does not exist, so no number could help. The search has to end with an error
        // instead of trying further names.
        QFile missing;
        QVERIFY(!TransferPaths::createTemporary(dir.filePath("no/such/f.bin"), ".tmp", &missing, &error));
        QVERIFY(!error.isEmpty());
    }

    void stampUsesTheDayOfMonth()
    {
        // Month 12, day 13, hour 10 and minute 30 all differ, so a mixed-up pattern letter changes
        // the result. The stamp reads 26 12 13 10 30 15 123.
        const QDateTime time(QDate(2026, 12, 13), QTime(10, 30, 15, 123));
        // The trailing slashes are dropped first; otherwise the zip would end up inside the folder
        // instead of beside it.
        QCOMPARE(TransferPaths::stampedZipPath("/x/folder//", time, "yyMMddhhmmsszzz"),
                 QStringLiteral("/x/folder261213103015123.zip"));
        QCOMPARE(TransferPaths::stampedZipPath("/x/folder", time, "hhmmsszzz"),
                 QStringLiteral("/x/folder103015123.zip"));
    }

    void replaceKeepsTheOldFileWhenItFails()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("new"), "new");
        writeFile(dir.filePath("target"), "old");
        QVERIFY(TransferPaths::replaceFile(dir.filePath("new"), dir.filePath("target")));
        QCOMPARE(readFile(dir.filePath("target")), QByteArray("new"));

        writeFile(dir.filePath("new2"), "data");
        // A folder with a file in it stands where the target should go. The replacement must fail,
        // and both the new file and the folder's content must survive.
        writeFile(dir.filePath("busy/inside"), "kept");
        QVERIFY(!TransferPaths::replaceFile(dir.filePath("new2"), dir.filePath("busy")));
        QCOMPARE(readFile(dir.filePath("new2")), QByteArray("data"));
        QCOMPARE(readFile(dir.filePath("busy/inside")), QByteArray("kept"));
    }

    void unsafeZipsAreRefused_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringList{"a.txt", "sub/", "sub/b.txt"} << true;
        // One bad entry condemns the whole zip: a.txt comes first and is harmless, yet it must not
        // be unpacked either.
        QTest::newRow("parent") << QStringList{"a.txt", "../evil.txt"} << false;
        // Starts in a folder of its own but goes up twice, which ends one level above the target.
        QTest::newRow("nested parent") << QStringList{"sub/../../evil.txt"} << false;
        QTest::newRow("absolute") << QStringList{"/tmp/evil.txt"} << false;
        QTest::newRow("backslash parent") << QStringList{"..\\evil.txt"} << false;
        // The name is harmless; the mode set by makeZip() is what gets this entry refused.
        QTest::newRow("link") << QStringList{"a.txt", "passwd@link"} << false;
    }

    void unsafeZipsAreRefused()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, safe);
        QTemporaryDir dir;
        const QString zip = dir.filePath("in.zip");
        makeZip(zip, entries);
        // The target sits two levels down, so an entry that climbs out of it would land in a
        // folder the test can look into.
        const QString target = dir.filePath("out/folder");
        // Creates just the parent. The target itself must appear on success and stay absent on
        // refusal.
        QDir().mkpath(dir.filePath("out"));
        QCOMPARE(TransferPaths::extractZip(zip, target), safe);
        QCOMPARE(QFileInfo::exists(target), safe);
        QVERIFY(!QFileInfo::exists(dir.filePath("evil.txt")));
        QVERIFY(!QFileInfo::exists(dir.filePath("out/evil.txt")));
        // Nothing half-unpacked stays beside the target.
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 safe ? QStringList{"folder"} : QStringList());
        if (safe)
            QCOMPARE(readFile(target + "/sub/b.txt"), QByteArray("sub/b.txt"));
    }

    void damagedZipFails()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("in.zip");
        makeZip(zip, {"a.txt", "b.txt"});
        // The local header takes 30 bytes and "a.txt" five more, so the entry's data starts at
        // offset 35 and bytes 40 and 41 lie within it. XOR with 0x55 changes a byte whatever its
        // value was.
        QByteArray bytes = readFile(zip);
        // Break the stored data of the first entry, keep the directory intact.
        bytes[40] = char(bytes.at(40) ^ 0x55);
        bytes[41] = char(bytes.at(41) ^ 0x55);
        writeFile(zip, bytes);
        // The directory is still good, so the damage shows up during unpacking; by then files may
        // have been written, and none may remain.
        QVERIFY(!TransferPaths::extractZip(zip, dir.filePath("out")));
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));

        writeFile(dir.filePath("junk.zip"), "not a zip at all");
        QVERIFY(!TransferPaths::extractZip(dir.filePath("junk.zip"), dir.filePath("out")));
    }

    void zipBombsAreRefused_data()
    {
        QTest::addColumn<qint64>("zeros");
        QTest::addColumn<qint64>("announced"); // -1: the true size
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<int>("why");
        // One MiB above the floor, so the size is past what is allowed regardless of how small the
        // zip is.
        const qint64 big = TransferPaths::ExpansionFloor + (1 << 20);
        // The casts matter: a value's type has to match its column exactly, and a bare -1 would be
        // an int.
        QTest::newRow("expands too much") << big << qint64(-1) << qint64(-1) << int(TransferPaths::Unpacked::TooLarge);
        QTest::newRow("announces less than it holds")
            << big << qint64(1000) << qint64(-1) << int(TransferPaths::Unpacked::Damaged);
        // 1000 bytes against 999 free ones fails; the last row has exactly 1000 free and succeeds,
        // so an exact fit is allowed.
        QTest::newRow("announces more than the disk holds")
            << qint64(1000) << qint64(-1) << qint64(999) << int(TransferPaths::Unpacked::NoSpace);
        QTest::newRow("fits") << qint64(1000) << qint64(-1) << qint64(1000) << int(TransferPaths::Unpacked::Done);
    }

    // A zip of zeros packs about 1000:1; the announced sizes are checked
    // before anything is written and nothing half-unpacked stays.
    void zipBombsAreRefused()
    {
        QFETCH(qint64, zeros);
        QFETCH(qint64, announced);
        QFETCH(qint64, freeBytes);
        QFETCH(int, why);
        QTemporaryDir dir;
        const QString zipPath = dir.filePath("bomb.zip");
        {
            // The block ends the life of the QuaZip and thereby closes it, so the file is complete
            // before its bytes are read back.
            QuaZip zip(zipPath);
            QVERIFY(zip.open(QuaZip::mdCreate));
            QuaZipFile file(&zip);
            QVERIFY(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("zeros.bin"))));
            const QByteArray piece(1 << 20, '\0');
            // Writes pieces of 1 MiB and a shorter last one. For 1000 zeros there is a single
            // write of 1000 bytes, after which left is negative and the loop ends.
            for (qint64 left = zeros; left > 0; left -= piece.size())
                file.write(piece.constData(), qMin<qint64>(left, piece.size()));
            file.close();
        }
        if (announced >= 0) {
            // The uncompressed size in the local header and in the directory.
            QByteArray bytes = readFile(zipPath);
            QVERIFY(bytes.startsWith("PK\x03\x04"));
            // The zip has one entry, so the last directory signature is its header.
            const int central = bytes.lastIndexOf("PK\x01\x02");
            QVERIFY(central > 0);
            // The uncompressed size is at offset 22 of the local header and 24 of the directory
            // header, lowest byte first: 1000 becomes E8 03 00 00. Both are changed, so the two
            // headers agree and just the data contradicts them.
            for (int at : {22, central + 24})
                for (int i = 0; i < 4; ++i)
                    bytes[at + i] = char((announced >> (8 * i)) & 0xff);
            writeFile(zipPath, bytes);
        }
        // Makes sure the zip itself is small, so the refusal comes from what it expands to.
        QVERIFY(QFileInfo(zipPath).size() < 1 << 20);
        QDir().mkpath(dir.filePath("out"));
        // Starts as Done, so a failing call has to set the reason itself.
        TransferPaths::Unpacked result = TransferPaths::Unpacked::Done;
        TransferPaths::UnpackOptions options;
        options.freeBytes = freeBytes;
        const bool done = TransferPaths::extractZip(zipPath, dir.filePath("out/folder"), &result, options);
        QCOMPARE(int(result), why);
        QCOMPARE(done, why == int(TransferPaths::Unpacked::Done));
        QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 done ? QStringList{"folder"} : QStringList());
    }

    // Damaged or oversized directories once kept the download thread reading
    // for seconds, deaf to its cancel flag.
    void boundedZipCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("safe");
        // Used just to build the zips; the rows carry their bytes, so the folder may go when this
        // function returns.
        QTemporaryDir dir;
        const QString zip = dir.filePath("in.zip");
        makeZip(zip, {"a"});
        QByteArray pastTheEnd = readFile(zip);
        // The extra field's length points far past the end of the file.
        const int central = pastTheEnd.lastIndexOf(QByteArray("PK\x01\x02", 4));
        // Offset 30 holds the extra field's length. The bytes F0 FF read as 0xFFF0, or 65,520, in
        // a file far shorter than that.
        pastTheEnd.replace(central + 30, 2, QByteArray("\xf0\xff", 2));
        QTest::newRow("extra field past the end") << pastTheEnd << 1 << false;
        // The same, with an end record that counts no entries.
        QByteArray countsNone = pastTheEnd;
        const int end = countsNone.lastIndexOf(QByteArray("PK\x05\x06", 4));
        // Four bytes from offset 8 cover both entry counts. The entries column still says 1,
        // because it limits how often the check may ask, not what the zip claims.
        countsNone.replace(end + 8, 4, QByteArray(4, '\0'));
        QTest::newRow("extra field past the end, no entries counted") << countsNone << 1 << false;
        // The library walks past the first entry when the count says none.
        makeZip(zip, {"a", "b", "c"});
        QByteArray laterEntry = readFile(zip);
        // The last signature belongs to "c", so a check that looks at just the first entry would
        // miss the damage.
        laterEntry.replace(laterEntry.lastIndexOf(QByteArray("PK\x01\x02", 4)) + 30, 2, QByteArray("\xf0\xff", 2));
        const int laterEnd = laterEntry.lastIndexOf(QByteArray("PK\x05\x06", 4));
        laterEntry.replace(laterEnd + 8, 4, QByteArray(4, '\0'));
        QTest::newRow("last entry's extra field past the end, no entries counted") << laterEntry << 3 << false;

        // The extra field alone is exactly at the limit, and the one-byte name takes the entry
        // over it.
        makeZip(zip, {"a"}, QByteArray(TransferPaths::MaxEntryFieldBytes, '\0'));
        QTest::newRow("one entry's fields over the limit") << readFile(zip) << 1 << false;
        QTest::newRow("entries at the limit") << directoryOnlyZip(TransferPaths::MaxZipEntries)
                                            << TransferPaths::MaxZipEntries << true;
        // Within each entry's limit, but far more than real zips carry.
        QTest::newRow("extra fields over the limit") << directoryOnlyZip(300, 8000) << 300 << false;
        // One entry more than the row that is accepted, so the limit itself is still allowed.
        QTest::newRow("entries over the limit") << directoryOnlyZip(TransferPaths::MaxZipEntries + 1)
                                              << TransferPaths::MaxZipEntries + 1 << false;
    }

    void boundedZipCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, entries);
        QFETCH(bool, safe);
        QTemporaryDir dir;
        const QString zip = dir.filePath("in.zip");
        writeFile(zip, bytes);
        // The check looks for a cancel once per entry it inspects.
        int inspected = 0;
        QCOMPARE(TransferPaths::isSafeZip(zip, nullptr, [&inspected] {
            ++inspected;
            return false;
        }), safe);
        // Each walk inspects an entry at most once; one the own walk refuses
        // never reaches the library's.
        QVERIFY2(inspected <= (safe ? 2 : 1) * entries, qPrintable(QString::number(inspected)));
        // The accepted row is a bare directory without entry data, so there is nothing to unpack.
        // Refused zips go on to show that extractZip() applies the same check.
        if (safe)
            return;
        QVERIFY(!TransferPaths::extractZip(zip, dir.filePath("out")));
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }

    void cancelStopsTheCheckAndTheUnpack()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("in.zip");
        makeZip(zip, {"a", "b", "c"});
        // Shows first that this zip passes when nobody cancels, so the refusal in the next line
        // can come from the cancel alone.
        QVERIFY(TransferPaths::isSafeZip(zip, nullptr, [] { return false; }));
        QVERIFY(!TransferPaths::isSafeZip(zip, nullptr, [] { return true; }));
        // Cancelled in the check, then between the entries being unpacked.
        for (int askedBeforeCancel : {0, 8}) {
            int asked = 0;
            TransferPaths::UnpackOptions options;
            options.cancelled = [&] { return ++asked > askedBeforeCancel; };
            TransferPaths::Unpacked why = TransferPaths::Unpacked::Done;
            QVERIFY(!TransferPaths::extractZip(zip, dir.filePath("out"), &why, options));
            QCOMPARE(int(why), int(TransferPaths::Unpacked::Cancelled));
            // The zip is the one thing left: no target and no temporary folder beside it.
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"in.zip"});
        }
    }

    // A write that runs out of disk space is told from other write failures.
    void fullDiskIsRecognised()
    {
        QFile full(QStringLiteral("/dev/full"));
        // On Linux writes to /dev/full fail with "no space left". Unbuffered, so that write()
        // itself meets the error and not a later flush.
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("no /dev/full here");
        QCOMPARE(full.write(QByteArray(4096, 'x')), qint64(-1));
        QVERIFY(TransferPaths::isOutOfSpace(full));
        QTemporaryDir dir;
        QFile readOnly(dir.filePath("r"));
        // Creates the file, since opening a missing one for reading would fail. Writing to it then
        // returns the same -1 as above, so the return value alone cannot tell the two cases apart.
        QVERIFY(readOnly.open(QIODevice::WriteOnly));
        readOnly.close();
        QVERIFY(readOnly.open(QIODevice::ReadOnly));
        QCOMPARE(readOnly.write("x"), qint64(-1));
        QVERIFY(!TransferPaths::isOutOfSpace(readOnly));
    }

    void extractionMergesIntoAnExistingFolder()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("in.zip");
        makeZip(zip, {"a.txt", "sub/b.txt"});
        // The target exists already: a file of the same name is replaced, a file the zip does not
        // know stays, and the missing subfolder is added.
        writeFile(dir.filePath("out/a.txt"), "old");
        writeFile(dir.filePath("out/mine.txt"), "mine");
        QVERIFY(TransferPaths::extractZip(zip, dir.filePath("out")));
        QCOMPARE(readFile(dir.filePath("out/a.txt")), QByteArray("a.txt"));
        QCOMPARE(readFile(dir.filePath("out/sub/b.txt")), QByteArray("sub/b.txt"));
        QCOMPARE(readFile(dir.filePath("out/mine.txt")), QByteArray("mine"));
    }
};

// Needs no display, like the class it runs: paths and files are enough.
QTEST_GUILESS_MAIN(TestTransferPaths)
#include "tst_transferpaths.moc"
