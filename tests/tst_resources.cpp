// What the program ships in its resources: every picture, sound and style the
// sources and the style sheet name is there, the sounds can be played, and
// the Chinese catalogues, Qt's own among them, take.

#include "Data/soundfile.h"
#include "chinesecatalogues.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The keys each templated path is filled with in the code.
QHash<QString, QStringList> templateKeys()
{
    QStringList emoticons;
    for (int i = 0; i < 58; ++i)
        emoticons << QString::number(i);
    QStringList frames;
    for (int i = 1; i <= 19; ++i)
        frames << QString::number(i);
    const QStringList pages{QStringLiteral("preview_previous"), QStringLiteral("preview_next")};
    return {
        {QStringLiteral("images/Chat/%1.png"), emoticons},
        {QStringLiteral("images/Login/%1.png"), frames},
        {QStringLiteral("images/Tool/%1.png"), pages},
        {QStringLiteral("images/Tool/%1_hover.png"), pages},
        {QStringLiteral("images/Tool/%1_press.png"), pages},
        {QStringLiteral("res/%1.wav"), {QStringLiteral("NewMsg"), QStringLiteral("Online"), QStringLiteral("NewAlert")}},
    };
}

// Resource paths in the string literals and style rules of a file, with
// the line each stands on. Whole-line comments are skipped. A bare folder
// ("images/Chat/") is a name completed at run time, which this check cannot
// follow: it goes to folders.
void collectPaths(const QString &file, QMap<QString, QString> *paths, QStringList *folders)
{
    static const QRegularExpression named(QStringLiteral("(?:\"|url\\()(?:qrc)?:/([A-Za-z][A-Za-z0-9_./%-]*)"));
    QFile source(file);
    QVERIFY2(source.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file));
    int number = 0;
    while (!source.atEnd()) {
        const QString line = QString::fromUtf8(source.readLine());
        ++number;
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("//")) || trimmed.startsWith(QLatin1Char('*')))
            continue;
        auto it = named.globalMatch(line);
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            const QString where = QStringLiteral("%1:%2").arg(file).arg(number);
            if (path.endsWith(QLatin1Char('/')))
                folders->append(QStringLiteral("%1 (%2)").arg(path, where));
            else if (!paths->contains(path))
                paths->insert(path, where);
        }
    }
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyNamedResourceShips();
    void soundsPlay_data();
    void soundsPlay();
    void qtTextsAreChinese();
};

void TestResources::initTestCase()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(translations);
}

void TestResources::everyNamedResourceShips()
{
    const QString root = QStringLiteral(VEL_SOURCE_DIR);
    QMap<QString, QString> paths; // path: where it is named
    QStringList folders;
    QDirIterator sources(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext())
        collectPaths(sources.next(), &paths, &folders);
    collectPaths(root + QStringLiteral("/resources/style/velmor.qss"), &paths, &folders);
    // A picture named by joining strings would escape the check below.
    QVERIFY2(folders.isEmpty(),
             qPrintable(QStringLiteral("name these in full:\n") + folders.join(QLatin1Char('\n'))));
    // The time zone the application names for the C library, not a resource.
    paths.remove(QStringLiteral("etc/localtime"));
    QVERIFY2(paths.size() > 60, "the scan found too few paths: is the pattern still right?");

    const QHash<QString, QStringList> keys = templateKeys();
    QStringList missing;
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        QStringList expanded{it.key()};
        if (it.key().contains(QLatin1Char('%'))) {
            QVERIFY2(keys.contains(it.key()),
                     qPrintable(QStringLiteral("%1 (%2) is a template: list its keys in this test")
                                    .arg(it.key(), it.value())));
            expanded.clear();
            for (const QString &key : keys.value(it.key()))
                expanded << it.key().arg(key);
        }
        for (const QString &path : qAsConst(expanded)) {
            if (!QFile::exists(QStringLiteral(":/") + path))
                missing << QStringLiteral("%1 (named in %2)").arg(path, it.value());
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in the resources:\n") + missing.join(QLatin1Char('\n'))));
}

void TestResources::soundsPlay_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("playable");
    for (const char *name : {"NewMsg", "Online", "NewAlert"})
        QTest::newRow(name) << SoundFile::builtIn(QLatin1String(name)) << true;
    QTest::newRow("missing") << QStringLiteral("/nonexistent/NewMsg.wav") << false;
    QTest::newRow("picture") << QStringLiteral(":/images/Main/vel.png") << false;
}

void TestResources::soundsPlay()
{
    QFETCH(QString, path);
    QFETCH(bool, playable);
    QCOMPARE(SoundFile::isPlayable(path), playable);

    // Cut short, a playable file is no longer one; with other chunks before
    // its sound, or not plain PCM, neither.
    if (!playable)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    QTemporaryDir dir;
    const auto written = [&dir](const QByteArray &bytes) {
        const QString copy = dir.filePath(QStringLiteral("copy.wav"));
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return QString();
        return copy;
    };
    QVERIFY(SoundFile::isPlayable(written(whole)));
    QVERIFY(!SoundFile::isPlayable(written(whole.left(40))));
    QByteArray withList = whole;
    withList.insert(12, QByteArray("LIST\x03\x00\x00\x00" "abc" "\x00", 12));
    QVERIFY(SoundFile::isPlayable(written(withList)));
    QByteArray compressed = whole;
    compressed[20] = 2; // ADPCM
    QVERIFY(!SoundFile::isPlayable(written(compressed)));
}

void TestResources::qtTextsAreChinese()
{
    QCOMPARE(installChineseCatalogues(qApp), QStringList());

    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *fileName = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
    auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(fileName && lookIn);
    QCOMPARE(fileName->text(), QStringLiteral("文件名称(&N)："));
    QCOMPARE(lookIn->text(), QStringLiteral("查找范围："));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto *dialogButtons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(dialogButtons);
    QCOMPARE(dialogButtons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
