/*
 * Runs AppSettings against real files in a temporary home and reopens them with fresh objects to
 * see what was stored. The settings live in three places: the native NetworkSettings and
 * SystemSettings stores, the data.db file of saved accounts, and a data.ini per user below the
 * data folder. main() redirects the home before the application object exists, and init() wipes
 * these places before every test row, so no row depends on another. Tests usually load with
 * loadUserSetting(), which settles the folders and accounts, and then loadDataSetting(), which
 * reads the user's ini. The helpers look into the files without going through AppSettings.
 */
#include "Data/appsettings.h"
#include "support/temporaryhome.h"
#include "Network/cdataencrypt.h"
#include "Network/loginvalues.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

// The login values of settings used before anyone logs in.
const LoginValues nobody;

// Raw UTF-8 bytes, so users of it convert with QString::fromUtf8().
const char kTranslatedStore[] = "系统设置";

// Gives "SystemSettings" the application name of the Chinese catalogue
// without depending on the compiled catalogue being linked in.
class ChineseStoreTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "AppSettings") == 0 && qstrcmp(sourceText, "SystemSettings") == 0)
            return QString::fromUtf8(kTranslatedStore);
        // A null string tells Qt that this translator has no answer, and the source text is used.
        // An empty but non-null string would count as a translation.
        return QString();
    }
    // A QTranslator with no catalogue loaded calls itself empty, and installTranslator() then
    // reports failure. This one answers from code, so it has to say otherwise.
    bool isEmpty() const override { return false; }
};

QString documentsPath()
{
    // Resolved on each call from the home that main() has set up; never cache it in a static,
    // which could be initialised before that.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString defaultDataPath()
{
    return documentsPath() + QStringLiteral("/Sorkel/Data");
}

QString accountsDbPath()
{
    return defaultDataPath() + QStringLiteral("/data.db");
}

// Runs one statement on the saved-accounts file through a connection of its own.
QList<QStringList> query(const QString &statement, const QVariantList &values = {})
{
    // Returns an empty list when the file cannot be opened or the statement fails, so a caller
    // cannot tell an error from an empty result. SQLite creates a missing file on opening, but not
    // the folder it lies in.
    QList<QStringList> rows;
    {
        // The inner block destroys the query and the connection handle before removeDatabase() is
        // called. Qt warns about a connection still in use otherwise, and the fixed name could not
        // be reused cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(accountsDbPath());
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(statement);
            for (const QVariant &value : values)
                q.addBindValue(value);
            q.exec();
            while (q.next()) {
                QStringList row;
                // Columns are turned into strings, so a NULL reads as an empty string and numbers
                // compare as text.
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                rows << row;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return rows;
}

QList<QStringList> accountRows()
{
    // There is no ORDER BY, so tests that need a particular row here keep a single account in the
    // table.
    return query(QStringLiteral("SELECT Name, Password, SavePasswd FROM User_Setting"));
}

QString encipher(const QString &password)
{
    // Must match what AppSettings stores: UTF-8 bytes, AES-256, then Base64 as Latin-1 text. The
    // key is the literal that firstStart() expects from savedPasswordKey(), so changing one means
    // changing both.
    return QString::fromLatin1(
        CDataEncrypt::encrypt(password.toUtf8(), "PxLumRed", CDataEncrypt::Aes256).toBase64());
}

QString decipher(const QString &stored)
{
    return QString::fromUtf8(CDataEncrypt::decrypt(QByteArray::fromBase64(stored.toLatin1()),
                                                   "PxLumRed", CDataEncrypt::Aes256));
}

QStringList names(const QList<SavedAccount> &accounts)
{
    QStringList result;
    for (const SavedAccount &account : accounts)
        result << account.name;
    return result;
}

QStringList filesNamed(const QString &root, const QString &name)
{
    QStringList found;
    // The Hidden flag also lets the walk enter dot folders such as .config, where native settings
    // are kept on Linux.
    QDirIterator it(root, { name }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// A Qt message handler is a plain function without a context pointer, so the collected messages
// have to be global.
QStringList g_messages;
void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

public:
    // The home is passed in because only main() knows it. This is why the standard QTEST_MAIN
    // macro, which default-constructs the test object, cannot be used.
    explicit TestAppSettings(const QString &home) : m_home(home) {}

private slots:
    // QtTest calls this slot by its name before each test function and again before each data row.
    void init();

    void firstStart();
    void perUserRoundTrip();
    void quickReplyParsing_data();
    void quickReplyParsing();
    void autoReplyBlanks_data();
    void autoReplyBlanks();
    void numbersReadInRange_data();
    void numbersReadInRange();
    void writesBeforeLogin();
    void translatedSystemStore();

    void accountTable_data();
    void accountTable();
    void accountUpdateInPlace();
    void accountNameCase_data();
    void accountNameCase();
    void passwordStoredOnlyWhenSaved();
    void passwordEnciphered_data();
    void passwordEnciphered();
    void currentUserLookup_data();
    void currentUserLookup();
    void passwordNeverLogged();

private:
    QString m_home;
};

void TestAppSettings::init()
{
    // The Chinese store name is cleared as well, since translatedSystemStore() checks that nothing
    // was written there.
    for (const QString &store : { QStringLiteral("NetworkSettings"), QStringLiteral("SystemSettings"),
                                  QString::fromUtf8(kTranslatedStore) }) {
        QSettings settings(QStringLiteral("Sorkel"), store);
        settings.clear();
    }
    // Deletes the whole documents folder with the accounts, ini files and received files in it.
    // This must only run after main() has moved the home to a temporary place.
    QDir(documentsPath()).removeRecursively();
    QDir(m_home + QStringLiteral("/custom")).removeRecursively();
    // removeRecursively() took the folder itself away too, so it is made again for the test.
    QVERIFY(QDir().mkpath(documentsPath()));
}

void TestAppSettings::firstStart()
{
    QVERIFY(documentsPath().startsWith(m_home));
    {
        AppSettings settings(nobody);
        QVERIFY(settings.companyCode().isEmpty());
        QVERIFY(settings.serverAddress().isEmpty());
        // The defaults must be there straight after construction, before anything is loaded.
        QCOMPARE(settings.serverPort(), 6661);
        QCOMPARE(settings.msgTokenKey(), QStringLiteral("C3025fa7d18b0c9e72d5B6e3a8c07d41"));
        QCOMPARE(settings.savedPasswordKey(), QStringLiteral("PxLumRed"));

        // On a first start loading also creates: the folder for received files, the data folder
        // and the accounts file exist afterwards. There is no ini path, because nobody is logged
        // in.
        QVERIFY(settings.loadUserSetting());
        QCOMPARE(settings.attachDir(), documentsPath() + QStringLiteral("/Sorkel/My Received Files"));
        QVERIFY(QDir(settings.attachDir()).exists());
        QCOMPARE(settings.dataPath(), defaultDataPath());
        QVERIFY(QDir(defaultDataPath()).exists());
        QVERIFY(QFile::exists(accountsDbPath()));
        QVERIFY(settings.savedAccounts().isEmpty());
        QVERIFY(settings.iniPath().isEmpty());

        // Written without a call to saveDataSetting(). The object goes out of scope next, so what
        // follows reads only what reached the store.
        settings.setNetSetting(QStringLiteral("acme"), QStringLiteral("10.0.0.1"), true, 7001);
    }

    QSettings store(QStringLiteral("Sorkel"), QStringLiteral("NetworkSettings"));
    // The exact list of keys, in sorted order. A newly stored network setting has to be added
    // here.
    QCOMPARE(store.allKeys(), QStringList({ "currentHostAddress", "currentHostPort", "domainName" }));
    AppSettings restarted(nobody);
    QCOMPARE(restarted.companyCode(), QStringLiteral("acme"));
    QCOMPARE(restarted.serverAddress(), QStringLiteral("10.0.0.1"));
    QCOMPARE(restarted.serverPort(), 7001);
}

void TestAppSettings::perUserRoundTrip()
{
    LoginValues login;
    login.userId = QStringLiteral("u1");
    login.siteId = QStringLiteral("site9");
    login.accountKey = QStringLiteral("alice");
    // The path is built from the site id and the account key; the user id u1 plays no part in it.
    const QString iniPath = defaultDataPath() + QStringLiteral("/site9/User/alice/data.ini");

    {
        AppSettings settings(login);
        // The order matters: the ini file lies below the data folder, which loadUserSetting()
        // determines.
        settings.loadUserSetting();
        settings.loadDataSetting();

        QCOMPARE(settings.iniPath(), iniPath);
        QCOMPARE(settings.iconSize(), 0);
        QCOMPARE(settings.showOnline(), false);
        QCOMPARE(settings.personFirst(), true);
        QCOMPARE(settings.autoLeaveMinutes(), 15);
        QCOMPARE(settings.openDepDirectory(), false);
        // The default family depends on the language of the system running the test, so the
        // expectation repeats that choice.
        QCOMPARE(settings.fontFamily(), QLocale::system().language() == QLocale::Chinese
                                            ? QStringLiteral("Songti TC") : QStringLiteral("Arial"));
        QCOMPARE(settings.fontSize(), QGuiApplication::font().pointSize());
        QCOMPARE(settings.sendMsgHotKey(), AppSettings::SendByEnter);
        QCOMPARE(settings.soundMap().keys(), QStringList({ "NewAlert", "NewMsg", "Online" }));
        // cbegin() and cend() come from two separate calls, so this loop relies on soundMap()
        // handing out the same container both times.
        for (auto it = settings.soundMap().cbegin(); it != settings.soundMap().cend(); ++it) {
            // The default file is named after the event, so NewMsg maps to NewMsg.wav in the data
            // folder.
            QCOMPARE(it->path, QStringLiteral("%1/%2.wav").arg(defaultDataPath(), it.key()));
            QVERIFY(it->enabled);
        }
        QCOMPARE(settings.grabWithoutWindow(), false);
        QCOMPARE(settings.recvMsgTipShow(), true);
        QCOMPARE(settings.msgReadedTipShow(), true);
        QCOMPARE(settings.autoReplyEnabled(), false);
        QCOMPARE(settings.autoReplyMap().value("Away"), QStringLiteral("I am away now. I will contact you later."));
        QCOMPARE(settings.autoReplyMap().value("Busy"), QStringLiteral("I am busy now. I will contact you later."));
        QCOMPARE(settings.autoReplyMap().value("Disturb"), QStringLiteral("Do not disturb."));
        QCOMPARE(settings.quickReplies(), QStringList());
        QCOMPARE(settings.hotKeyViewMsg(), QStringLiteral("Ctrl+Alt+U"));
        QCOMPARE(settings.hotKeyShowMainWnd(), QStringLiteral("Ctrl+Alt+S"));
        QCOMPARE(settings.hotKeyScreenShot(), QStringLiteral("Ctrl+Alt+A"));
        QCOMPARE(settings.localSerid(), qint64(0));

        // The spies start after loading, so the counts below cover the setters alone. Each of the
        // three setters must emit once, with the new values as arguments.
        QSignalSpy fontSpy(&settings, &AppSettings::fontSettingChanged);
        QSignalSpy hotKeySpy(&settings, &AppSettings::HotKeyChanged);
        QSignalSpy grabSpy(&settings, &AppSettings::sgnGrabWithoutWindow);

        settings.setIconSize(2);
        settings.setShowOnline(true);
        settings.setPersonFirst(false);
        settings.setAutoLeaveMinutes(7);
        settings.setOpenDepDirectory(true);
        settings.setTextInfo(QStringLiteral("Mono"), 17);
        settings.setSendMsgSetting(AppSettings::SendByCtrlEnter);
        // Only one of the three sounds is changed. NewMsg is checked after the restart to show
        // that the others keep their state.
        settings.setSoundMapData(QStringLiteral("Online"), QStringLiteral("/x/ding.wav"), false);
        settings.setGrabWithoutWindow(true);
        settings.setRecvMsgTipShow(false);
        settings.setMsgReadedTipShow(false);
        settings.setAutoReplyEnabled(true);
        settings.setautoReplyMap(QStringLiteral("out"), QStringLiteral("忙碌中"), QStringLiteral("dnd, later"));
        settings.setQuickReplies(QStringList({ "ok", "a;b", "谢谢" }));
        settings.setHotKeyInfo(QStringLiteral("Ctrl+Alt+1"), QStringLiteral("Ctrl+Alt+2"), QStringLiteral("Ctrl+Alt+3"));
        settings.setOrgSyncID(QStringLiteral("o7"));
        settings.setUserSyncID(QStringLiteral("u8"));
        // The value does not fit in 32 bits, so a narrowing anywhere between setter, file and
        // getter would show.
        settings.setSerid(1234567890123LL);
        settings.saveDataSetting();

        QCOMPARE(fontSpy.count(), 1);
        QCOMPARE(fontSpy.first(), QVariantList({ "Mono", 17 }));
        QCOMPARE(hotKeySpy.count(), 1);
        QCOMPARE(hotKeySpy.first(), QVariantList({ "Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3" }));
        QCOMPARE(grabSpy.count(), 1);
        QCOMPARE(grabSpy.first(), QVariantList({ true }));
    }
    QVERIFY(QFile::exists(iniPath));

    // A new object with the same login stands for a restart: what it reports can only come from
    // the files.
    AppSettings settings(login);
    settings.loadUserSetting();
    settings.loadDataSetting();
    QCOMPARE(settings.orgSyncId(), QStringLiteral("o7"));
    QCOMPARE(settings.userSyncId(), QStringLiteral("u8"));
    QCOMPARE(settings.iconSize(), 2);
    QCOMPARE(settings.showOnline(), true);
    QCOMPARE(settings.personFirst(), false);
    QCOMPARE(settings.autoLeaveMinutes(), 7);
    QCOMPARE(settings.openDepDirectory(), true);
    QString family;
    int size = 0;
    settings.getTextInfo(family, size);
    QCOMPARE(family, QStringLiteral("Mono"));
    QCOMPARE(size, 17);
    QCOMPARE(settings.sendMsgHotKey(), AppSettings::SendByCtrlEnter);
    QCOMPARE(settings.soundMap().value("Online").path, QStringLiteral("/x/ding.wav"));
    QCOMPARE(settings.soundMap().value("Online").enabled, false);
    QCOMPARE(settings.soundMap().value("NewMsg").enabled, true);
    QCOMPARE(settings.grabWithoutWindow(), true);
    QCOMPARE(settings.recvMsgTipShow(), false);
    QCOMPARE(settings.msgReadedTipShow(), false);
    QCOMPARE(settings.autoReplyEnabled(), true);
    QCOMPARE(settings.autoReplyMap().value("Away"), QStringLiteral("out"));
    QCOMPARE(settings.autoReplyMap().value("Busy"), QStringLiteral("忙碌中"));
    QCOMPARE(settings.autoReplyMap().value("Disturb"), QStringLiteral("dnd, later"));
    // A phrase holding the separator comes back whole.
    QCOMPARE(settings.quickReplies(), QStringList({ "ok", "a;b", "谢谢" }));
    QCOMPARE(settings.hotKeyViewMsg(), QStringLiteral("Ctrl+Alt+1"));
    QCOMPARE(settings.hotKeyShowMainWnd(), QStringLiteral("Ctrl+Alt+2"));
    QCOMPARE(settings.hotKeyScreenShot(), QStringLiteral("Ctrl+Alt+3"));
    QCOMPARE(settings.localSerid(), qint64(1234567890123LL));
}

void TestAppSettings::quickReplyParsing_data()
{
    // A QVariant, because an invalid one stands for a key that is absent, which differs from an
    // empty string.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("expected");

    // Empty phrases are dropped.
    QTest::newRow("missing") << QVariant() << QStringList();
    // These rows store one plain string, which is split at semicolons: a;;b has three fields, and
    // the empty middle one is dropped.
    QTest::newRow("one phrase") << QVariant("hello") << QStringList({ "hello" });
    QTest::newRow("two separators in a row") << QVariant("a;;b") << QStringList({ "a", "b" });
    QTest::newRow("trailing separator") << QVariant("a;") << QStringList({ "a" });
}

void TestAppSettings::quickReplyParsing()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, expected);

    LoginValues login;
    login.siteId = QStringLiteral("s");
    login.accountKey = QStringLiteral("k");
    AppSettings settings(login);
    // This first load is needed only to learn iniPath(); its values are replaced by the second
    // load below.
    settings.loadUserSetting();
    settings.loadDataSetting();
    {
        // The block ends before the reload, and the destructor of QSettings writes the change out,
        // so loadDataSetting() sees it.
        QSettings ini(settings.iniPath(), QSettings::IniFormat);
        ini.clear();
        if (stored.isValid())
            ini.setValue(QStringLiteral("MsgSetting/QuickReply"), stored);
    }
    settings.loadDataSetting();
    QCOMPARE(settings.quickReplies(), expected);
}

void TestAppSettings::numbersReadInRange_data()
{
    QTest::addColumn<QString>("key"); // in data.ini, or "net/" for the server settings
    QTest::addColumn<QString>("stored");
    QTest::addColumn<qint64>("read");
    // When the stored text is no number, the application font's size is used instead, bounded to 6
    // to 72 like a stored one. It depends on the platform, so it is computed here.
    const qint64 font = qBound<qint64>(6, QGuiApplication::font().pointSize(), 72);
    QTest::newRow("font size at the int limit") << "ChatFont/fontSize" << "2147483647" << qint64(72);
    QTest::newRow("font size zero") << "ChatFont/fontSize" << "0" << qint64(6);
    QTest::newRow("font size negative") << "ChatFont/fontSize" << "-12" << qint64(6);
    // This does not parse as an integer, so it falls back to the default font size. The row at the
    // int limit does parse and is clamped to 72.
    QTest::newRow("font size past 64 bits") << "ChatFont/fontSize" << "99999999999999999999" << font;
    QTest::newRow("font size no number") << "ChatFont/fontSize" << "huge" << font;
    QTest::newRow("font size fine") << "ChatFont/fontSize" << "14" << qint64(14);
    // The icon size is held to 0 to 2, the minutes to 1 to 99 and the send key to at most 1, so 7,
    // 1000000 and 5 come back as 2, 99 and 1.
    QTest::newRow("icon size") << "WorkStation/IconSize" << "7" << qint64(2);
    QTest::newRow("icon size negative") << "WorkStation/IconSize" << "-1" << qint64(0);
    QTest::newRow("auto leave zero") << "General/AutoLeaveTime" << "0" << qint64(1);
    QTest::newRow("auto leave huge") << "General/AutoLeaveTime" << "1000000" << qint64(99);
    QTest::newRow("auto leave fine") << "General/AutoLeaveTime" << "30" << qint64(30);
    QTest::newRow("send key") << "SendMsg/HotKey" << "5" << qint64(1);
    QTest::newRow("serial negative") << "Serid/localSerid" << "-5" << qint64(0);
    // The largest 64-bit value has to pass unchanged; the serial number is bounded only from
    // below.
    QTest::newRow("serial large") << "Serid/localSerid" << "9223372036854775807" << qint64(9223372036854775807LL);
    QTest::newRow("server port huge") << "net/currentHostPort" << "99999" << qint64(65535);
    QTest::newRow("server port zero") << "net/currentHostPort" << "0" << qint64(1);
    // Out of range and unreadable differ: 99999 is clamped to 65535 and 0 to 1, but x gives the
    // default port.
    QTest::newRow("server port no number") << "net/currentHostPort" << "x" << qint64(6661);
}

// A hand-edited settings file cannot give a setting a value the program
// cannot live with: every number is read into its range.
void TestAppSettings::numbersReadInRange()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(qint64, read);
    LoginValues login;
    login.siteId = QStringLiteral("s");
    login.accountKey = QStringLiteral("k");
    if (key.startsWith(QLatin1String("net/"))) {
        // The temporary QSettings is destroyed at the end of this statement and so has written its
        // value before AppSettings is constructed. mid(4) removes the net/ prefix, which is only a
        // marker for this test.
        QSettings(QStringLiteral("Sorkel"), QStringLiteral("NetworkSettings")).setValue(key.mid(4), stored);
        // Server settings are read by the constructor, so no load call is needed.
        AppSettings settings(nobody);
        QCOMPARE(qint64(settings.serverPort()), read);
        return;
    }
    AppSettings settings(login);
    settings.loadUserSetting();
    settings.loadDataSetting();
    {
        QSettings ini(settings.iniPath(), QSettings::IniFormat);
        ini.clear();
        ini.setValue(key, stored);
    }
    settings.loadDataSetting();
    const QHash<QString, qint64> values{
        {QStringLiteral("ChatFont/fontSize"), settings.fontSize()},
        {QStringLiteral("WorkStation/IconSize"), settings.iconSize()},
        {QStringLiteral("General/AutoLeaveTime"), settings.autoLeaveMinutes()},
        {QStringLiteral("SendMsg/HotKey"), qint64(settings.sendMsgHotKey())},
        {QStringLiteral("Serid/localSerid"), settings.localSerid()},
    };
    // value() returns 0 for an unknown key, which would pass unnoticed in rows that expect 0, such
    // as the negative icon size.
    QVERIFY(values.contains(key));
    QCOMPARE(values.value(key), read);
    QString family;
    int size = 0;
    settings.getTextInfo(family, size);
    // Checked for every data.ini row, so the range also holds for the default size when the row
    // sets some other key.
    QVERIFY(size >= AppSettings::FontSizeRange.min && size <= AppSettings::FontSizeRange.max);
}

void TestAppSettings::autoReplyBlanks_data()
{
    QTest::addColumn<QString>("away");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("disturb");
    QTest::addColumn<QStringList>("expected"); // away, busy, disturb

    // An empty or whitespace-only text keeps the earlier reply, shown as A0, B0 or D0. Any other
    // text is stored as typed, with its leading, double and trailing spaces.
    QTest::newRow("empty busy kept") << "back soon" << "" << "dnd"
                                     << QStringList({ "back soon", "B0", "dnd" });
    QTest::newRow("blank busy kept") << "back soon" << " \t\n " << ""
                                     << QStringList({ "back soon", "B0", "D0" });
    QTest::newRow("stored unchanged") << "  two  spaces " << "x" << "y"
                                      << QStringList({ "  two  spaces ", "x", "y" });
    QTest::newRow("all blank") << "" << " " << "\t" << QStringList({ "A0", "B0", "D0" });
}

void TestAppSettings::autoReplyBlanks()
{
    QFETCH(QString, away);
    QFETCH(QString, busy);
    QFETCH(QString, disturb);
    QFETCH(QStringList, expected);

    AppSettings settings(nobody);
    // Gives the three replies known starting values, so a kept text can be told from the built-in
    // defaults.
    settings.replaceAutoReplies({ { "Away", "A0" }, { "Busy", "B0" }, { "Disturb", "D0" } });
    settings.setautoReplyMap(away, busy, disturb);
    QCOMPARE(settings.autoReplyMap().value("Away"), expected.at(0));
    QCOMPARE(settings.autoReplyMap().value("Busy"), expected.at(1));
    QCOMPARE(settings.autoReplyMap().value("Disturb"), expected.at(2));
}

void TestAppSettings::writesBeforeLogin()
{
    LoginValues login;
    // AppSettings must keep looking at this very object, not a copy: the test fills in the login
    // further down and expects settings to follow.
    AppSettings settings(login);
    // Received files have a home under the user's documents even before the
    // settings are read.
    QCOMPARE(settings.downloadPath(), settings.defaultDownloadPath());
    QVERIFY(settings.downloadPath().startsWith(m_home));
    QVERIFY(settings.loadUserSetting());
    // Without a user there is no file to write to, yet the values must be readable from memory.
    settings.setOrgSyncID(QStringLiteral("o1"));
    settings.setUserSyncID(QStringLiteral("u1"));
    settings.setSerid(5);
    QCOMPARE(settings.orgSyncId(), QStringLiteral("o1"));
    QCOMPARE(settings.localSerid(), qint64(5));
    settings.saveDataSetting();

    QSettings system(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
    // Saving without a user may store the shared folder but nothing personal, and no ini file may
    // appear under a path made of empty ids.
    QCOMPARE(system.allKeys(), QStringList({ "AttachDir" }));
    QCOMPARE(system.value("AttachDir").toString(), settings.attachDir());
    QCOMPARE(filesNamed(m_home, QStringLiteral("*.ini")), QStringList());

    // Once a user is known, the sync ids and the serial id go to his file
    // at once, written by a worker thread.
    login.siteId = QStringLiteral("s");
    login.accountKey = QStringLiteral("k");
    // The login has changed under the settings object, and this load moves it to the new user's
    // ini file. Without it the ids would still have nowhere to go.
    settings.loadDataSetting();
    settings.setOrgSyncID(QStringLiteral("o2"));
    settings.setSerid(9);
    // The file is written on another thread, so reading it without waiting would be a race.
    settings.waitForWrites();
    QSettings ini(settings.iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.value("Organization/SyncID").toString(), QStringLiteral("o2"));
    QCOMPARE(ini.value("Serid/localSerid").toLongLong(), qint64(9));

    // A write still queued does not bring back an id held out of the file.
    settings.setOrgSyncID(QStringLiteral("o3"));
    // Called straight after a write has been queued. Whichever way the two are scheduled, the key
    // must be gone from the file in the end.
    settings.holdSyncIds();
    settings.waitForWrites();
    // The ini object has already read the file, so it has to sync before it reports the present
    // content.
    ini.sync();
    QVERIFY(!ini.contains("Organization/SyncID"));
}

void TestAppSettings::translatedSystemStore()
{
    // Lies below the custom folder that init() removes, outside the default data folder.
    const QString chosen = m_home + QStringLiteral("/custom/zhdata");
    {
        ChineseStoreTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Declared after the translator, so it runs first and uninstalls it while it still exists.
        // It also covers the early return of a failed check.
        auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

        {
            AppSettings settings(nobody);
            settings.loadUserSetting();
            settings.setDataStorgePath(chosen);
            settings.saveDataSetting();
        }
        // One store whatever the language: switching it loses no folder.
        QSettings translated(QStringLiteral("Sorkel"), QString::fromUtf8(kTranslatedStore));
        // The translated name must stay unused although the translator was active during the save.
        QCOMPARE(translated.allKeys(), QStringList());
        QSettings english(QStringLiteral("Sorkel"), QStringLiteral("SystemSettings"));
        QCOMPARE(english.allKeys(), QStringList({ "AttachDir", "DataDir" }));
        QCOMPARE(english.value("DataDir").toString(), chosen);

        AppSettings settings(nobody);
        settings.loadUserSetting();
        QCOMPARE(settings.dataPath(), chosen);
        // The accounts file follows the chosen folder, so loading has created it there.
        QVERIFY(QFile::exists(chosen + QStringLiteral("/data.db")));
    }

    // Loads again with the translator gone: the folder chosen under one language must be found
    // under the other.
    AppSettings settings(nobody);
    settings.loadUserSetting();
    QCOMPARE(settings.dataPath(), chosen);
}

void TestAppSettings::accountTable_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::newRow("first start") << false;
    QTest::newRow("table without SavePasswd") << true;
}

void TestAppSettings::accountTable()
{
    QFETCH(bool, legacy);

    if (legacy) {
        // SQLite does not create folders, and AppSettings has not run yet to do so.
        QVERIFY(QDir().mkpath(defaultDataPath()));
        // The older table layout has no SavePasswd column, so loading must add it without losing
        // the rows.
        query(QStringLiteral("CREATE TABLE User_Setting ( Name varchar(255) COLLATE NOCASE "
                             "PRIMARY KEY, Password varchar(255))"));
        // The key folds ASCII only, so old files may hold non-ASCII case twins.
        for (const auto &row : { QStringList({ "carol", "pw1" }), QStringList({ "Ärger", "a" }),
                                 QStringList({ "ärger", "b" }) })
            query(QStringLiteral("INSERT INTO User_Setting VALUES (?, ?)"),
                  { row.at(0), encipher(row.at(1)) });
        // Confirms that the case twins really got in. Had the key refused one, the check for their
        // merging would prove nothing.
        QCOMPARE(query(QStringLiteral("SELECT Name FROM User_Setting")).size(), 3);
    }

    AppSettings settings(nobody);
    QVERIFY(settings.loadUserSetting());
    QStringList columns;
    // In each row of table_info, column 0 is the position and column 1 the name.
    for (const QStringList &row : query(QStringLiteral("PRAGMA table_info(User_Setting)")))
        columns << row.at(1);
    QCOMPARE(columns, QStringList({ "Name", "Password", "SavePasswd" }));

    if (!legacy) {
        QVERIFY(settings.savedAccounts().isEmpty());
        return;
    }
    // Of the two twins the one inserted first remains. An account from the older table counts as
    // not saving its password, though the password itself is still read.
    QCOMPARE(names(settings.savedAccounts()), QStringList({ "carol", "Ärger" }));
    QCOMPARE(settings.savedAccounts().at(0).password, QStringLiteral("pw1"));
    QCOMPARE(settings.savedAccounts().at(0).savePassword, false);
    QCOMPARE(settings.savedAccounts().at(1).savePassword, false);
    // The twin has to disappear from the file as well, not just from the list in memory.
    QCOMPARE(accountRows().size(), 2);
}

void TestAppSettings::accountUpdateInPlace()
{
    {
        AppSettings settings(nobody);
        QVERIFY(settings.loadUserSetting());
        settings.setUserNameAndPassword(QStringLiteral("a"), QStringLiteral("1"), true);
        settings.setUserNameAndPassword(QStringLiteral("b"), QStringLiteral("2"), true);
        settings.setUserNameAndPassword(QStringLiteral("c"), QStringLiteral("3"), true);
        // Saving b again must update its record where it is. Appending it would give a, c, b.
        settings.setUserNameAndPassword(QStringLiteral("b"), QStringLiteral("22"), false);
        QCOMPARE(names(settings.savedAccounts()), QStringList({ "a", "b", "c" }));
        // The new password is available in this run even though the account was saved without
        // permission to store it.
        QCOMPARE(settings.savedAccounts().at(1).password, QStringLiteral("22"));
        QCOMPARE(settings.savedAccounts().at(1).savePassword, false);
    }
    AppSettings settings(nobody);
    QVERIFY(settings.loadUserSetting());
    QCOMPARE(names(settings.savedAccounts()), QStringList({ "a", "b", "c" }));
    QCOMPARE(settings.savedAccounts().at(0).password, QStringLiteral("1"));
    QCOMPARE(settings.savedAccounts().at(1).savePassword, false);
    QCOMPARE(settings.savedAccounts().at(2).password, QStringLiteral("3"));
}

void TestAppSettings::accountNameCase_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("ascii") << "Alice" << "ALICE";
    // SQLite's NOCASE folds ASCII letters only, so this row passes only if the names are matched
    // by other means than the table's key.
    QTest::newRow("non-ascii") << "Ärger" << "ärger";
}

void TestAppSettings::accountNameCase()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    {
        AppSettings settings(nobody);
        QVERIFY(settings.loadUserSetting());
        settings.setUserNameAndPassword(QStringLiteral("zed"), QStringLiteral("z"), true);
        settings.setUserNameAndPassword(first, QStringLiteral("old"), true);
        settings.setUserNameAndPassword(second, QStringLiteral("new"), true);
        // The later spelling replaces the earlier one, and the record keeps its place behind zed.
        QCOMPARE(names(settings.savedAccounts()), QStringList({ "zed", second }));
        QCOMPARE(settings.savedAccounts().at(1).password, QStringLiteral("new"));
    }
    // Two rows, not three: the old spelling must not stay behind in the file.
    QCOMPARE(accountRows().size(), 2);
    {
        AppSettings settings(nobody);
        QVERIFY(settings.loadUserSetting());
        QCOMPARE(names(settings.savedAccounts()), QStringList({ "zed", second }));
        QCOMPARE(settings.savedAccounts().at(1).password, QStringLiteral("new"));
        // Removes the account by the spelling that is no longer stored, so removal has to ignore
        // letter case too.
        settings.removeUserInfo(first);
        QCOMPARE(names(settings.savedAccounts()), QStringList({ "zed" }));
    }
    AppSettings settings(nobody);
    QVERIFY(settings.loadUserSetting());
    QCOMPARE(names(settings.savedAccounts()), QStringList({ "zed" }));
}

void TestAppSettings::passwordStoredOnlyWhenSaved()
{
    LoginValues login;
    // The account key makes bob the current user, which the two update calls below act on.
    login.accountKey = QStringLiteral("bob");
    {
        AppSettings settings(login);
        QVERIFY(settings.loadUserSetting());

        settings.setUserNameAndPassword(QStringLiteral("bob"), QStringLiteral("secret"), false);
        // Kept for relogin and the old-password check of this run only.
        QCOMPARE(settings.getCurrentUserInfo().password, QStringLiteral("secret"));
        // The row exists, but its password column is empty. The flag is stored as the text true or
        // false.
        QCOMPARE(accountRows(), QList<QStringList>({ { "bob", "", "false" } }));

        // Switching saving on has to write the password kept in memory, since the user does not
        // enter it again.
        settings.updateSavePasswordState(true);
        QCOMPARE(accountRows().at(0).at(2), QStringLiteral("true"));
        QCOMPARE(decipher(accountRows().at(0).at(1)), QStringLiteral("secret"));

        settings.updateCurrentUserPassword(QStringLiteral("newer"));
        QCOMPARE(decipher(accountRows().at(0).at(1)), QStringLiteral("newer"));

        settings.updateSavePasswordState(false);
        // With saving off, a changed password must not find its way back into the file.
        settings.updateCurrentUserPassword(QStringLiteral("newest"));
        QCOMPARE(accountRows(), QList<QStringList>({ { "bob", "", "false" } }));
    }
    AppSettings settings(nobody);
    QVERIFY(settings.loadUserSetting());
    QCOMPARE(settings.savedAccounts().size(), 1);
    QVERIFY(settings.savedAccounts().at(0).password.isEmpty());
    QCOMPARE(settings.savedAccounts().at(0).savePassword, false);
}

void TestAppSettings::passwordEnciphered_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "secret";
    // In UTF-8 this password takes 17 bytes, one more than an AES block, so it also covers text
    // that needs a second block.
    QTest::newRow("non-ascii") << "pässwörd 密码";
    // Exactly 16 bytes, one AES block, which is the edge case for padding.
    QTest::newRow("one whole block") << "0123456789abcdef";
    QTest::newRow("empty") << "";
}

void TestAppSettings::passwordEnciphered()
{
    QFETCH(QString, password);
    {
        AppSettings settings(nobody);
        QVERIFY(settings.loadUserSetting());
        settings.setUserNameAndPassword(QStringLiteral("dave"), password, true);
    }
    const QString stored = accountRows().value(0).value(1);
    // An empty password is stored as an empty text, not as an enciphered one. It needs its own
    // branch because any string contains the empty string, so the first check below would fail.
    if (password.isEmpty()) {
        QCOMPARE(stored, QString());
    } else {
        QVERIFY(!stored.contains(password));
        QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size() % 16, 0);
        QCOMPARE(decipher(stored), password);
    }

    AppSettings settings(nobody);
    QVERIFY(settings.loadUserSetting());
    QCOMPARE(settings.savedAccounts().value(0).password, password);
    // An empty saved password still counts as saved. This also proves that a record exists, which
    // the empty defaults of value() above would not.
    QCOMPARE(settings.savedAccounts().value(0).savePassword, true);
}

void TestAppSettings::currentUserLookup_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("accountKey");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("expected");

    // A record matches when its name equals the display name, the account key or the user id.
    QTest::newRow("nothing known") << "" << "" << "" << "";
    QTest::newRow("display name") << "Bob" << "k" << "x" << "Bob";
    QTest::newRow("account key") << "Zed" << "Bob" << "x" << "Bob";
    QTest::newRow("user id") << "Zed" << "k" << "u7" << "u7";
    // Both u7 and ann match here. The order of the records decides, not the order of the three
    // login values, and ann was stored first.
    QTest::newRow("earliest record wins") << "u7" << "ann" << "x" << "ann";
    // Finding the current user is case-sensitive, unlike storing and removing accounts, which
    // accountNameCase() shows to ignore case.
    QTest::newRow("letter case counts") << "bob" << "BOB" << "U7" << "";
}

void TestAppSettings::currentUserLookup()
{
    QFETCH(QString, displayName);
    QFETCH(QString, accountKey);
    QFETCH(QString, userId);
    QFETCH(QString, expected);

    LoginValues login;
    AppSettings settings(login);
    QVERIFY(settings.loadUserSetting());
    for (const char *name : { "ann", "Bob", "u7" })
        settings.setUserNameAndPassword(QString::fromLatin1(name), QStringLiteral("pw"), true);
    // With an empty login nothing is found, even though three accounts are stored.
    QCOMPARE(settings.getCurrentUserInfo().name, QString());

    // Filled in after settings was built, so the lookup must read the login at the time of the
    // call.
    login.displayName = displayName;
    login.accountKey = accountKey;
    login.userId = userId;
    const SavedAccount found = settings.getCurrentUserInfo();
    QCOMPARE(found.name, expected);
    QCOMPARE(found.password, expected.isEmpty() ? QString() : QStringLiteral("pw"));
}

void TestAppSettings::passwordNeverLogged()
{
    const QString password = QStringLiteral("hunter2-Xq9");
    SavedAccount account { QStringLiteral("eve"), password, true };
    QString dump;
    // The debug output of an account has to name it for diagnosis but leave out its password.
    QDebug(&dump) << account;
    QVERIFY(dump.contains(QStringLiteral("eve")));
    QVERIFY(!dump.contains(password));

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    // A failed check returns early, and the handler would otherwise stay installed for the tests
    // that follow.
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    LoginValues login;
    login.accountKey = QStringLiteral("eve");
    {
        // An unopenable file: every statement fails and may complain.
        QVERIFY(QDir().mkpath(accountsDbPath()));
        // A folder now stands where the database file belongs, so SQLite cannot open it and
        // loading must report failure.
        AppSettings settings(login);
        QVERIFY(!settings.loadUserSetting());
        settings.setUserNameAndPassword(QStringLiteral("eve"), password, true);
        // The accounts still work from memory when the file is unusable.
        QCOMPARE(settings.getCurrentUserInfo().password, password);
        settings.updateCurrentUserPassword(password);
        settings.removeUserInfo(QStringLiteral("eve"));
        QVERIFY(settings.savedAccounts().isEmpty());
    }
    // Clears the way so that the next block goes through the same password with a working file.
    QVERIFY(QDir(accountsDbPath()).removeRecursively());
    {
        AppSettings settings(login);
        QVERIFY(settings.loadUserSetting());
        settings.setUserNameAndPassword(QStringLiteral("eve"), password, true);
        settings.updateSavePasswordState(true);
    }
    AppSettings settings(nobody);
    QVERIFY(settings.loadUserSetting());
    QCOMPARE(settings.savedAccounts().value(0).password, password);

    // Puts the handler back by hand before the messages are read, so the list cannot grow during
    // the loop. Dismissing the guard avoids restoring it twice.
    restore.dismiss();
    qInstallMessageHandler(previous);
    // Without this the loop would pass on an empty list and prove nothing.
    QVERIFY(!g_messages.isEmpty()); // the handler did see the failures
    for (const QString &message : qAsConst(g_messages))
        QVERIFY2(!message.contains(password), qPrintable(message));
}

int main(int argc, char **argv)
{
    // Point every per-user location at a throw-away home before Qt reads them.
    const QString home = useTemporaryHome();
    // Lets the tests run without a display, unless the caller has chosen a platform. It has to be
    // set before the application object is created, which loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A GUI application, not just a core one, because the default font size comes from
    // QGuiApplication::font().
    QGuiApplication app(argc, argv);
    TestAppSettings test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appsettings.moc"
