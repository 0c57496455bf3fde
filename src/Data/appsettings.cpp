/*
 * Holds the client's settings in memory and moves them between three places: QSettings scopes for
 * the server and folders, an ini file for each user, and the database of saved accounts. The
 * constructor reads only the server part. loadUserSetting() then settles the folders and opens the
 * accounts, and loadDataSetting() builds the ini path from the data folder and the login values,
 * so it has to come after both are known. Most setters change memory only, until saveDataSetting()
 * writes the values out. The ids are written sooner, by a one-thread pool that code opening the
 * ini file first waits for.
 */
#include "appsettings.h"

#include "Data/Store/datalog.h"
#include "Data/Store/localdatabase.h"
#include "Network/loginvalues.h"
#include "Network/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace {

const char kDefaultMsgTokenKey[] = "C3025fa7d18b0c9e72d5B6e3a8c07d41";
const char kDefaultSavedPasswordKey[] = "PxLumRed";
// Used when the stored port is missing or no number; a number outside ServerPortRange is clamped
// instead.
const int kDefaultPort = 6661;

// Each name serves as the ini key for the sound's path and switch, as the key in m_soundMap and as
// the name of the .wav resource, so a renamed entry loses the user's saved choice.
const char *const kSoundNames[] = { "NewMsg", "Online", "NewAlert" };

QString documentsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Creates the folder when missing and enters it; stays put when either fails.
void enterFolder(QDir &dir, const QString &name)
{
    if (!dir.exists(name))
        dir.mkdir(name);
    dir.cd(name);
}

// The application's font size: settings know no fonts, the application
// passes its own when it starts.
int s_defaultFontSize = 12;

} // namespace

AppSettings::AppSettings(const LoginValues &login, QObject *parent)
    : QObject(parent)
    , m_loginValues(login)
{
    // One thread keeps the queued writes in the order they were made. With two, an older sync id
    // could reach the file after a newer one.
    m_iniWriter.setMaxThreadCount(1);
    loadNetSetting();
}

AppSettings::~AppSettings()
{
    // An id set just before shutdown may still be queued; the wait gets it into the file.
    waitForWrites();
}

void AppSettings::setDefaultFontSize(int pointSize)
{
    // A font sized in pixels reports a point size of -1, which must not become the default. The
    // value is read in loadDataSetting(), so a later call has no effect until the next load.
    if (pointSize > 0)
        s_defaultFontSize = pointSize;
}

// --- server settings ---------------------------------------------------------

void AppSettings::loadNetSetting()
{
    QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("NetworkSettings"));
    m_companyCode = settings.value(QStringLiteral("domainName")).toString();
    m_serverAddress = settings.value(QStringLiteral("currentHostAddress")).toString();
    m_serverPort = int(readNumber(settings, QStringLiteral("currentHostPort"), ServerPortRange, kDefaultPort));
}

// Reads the value as text, so a missing key, "abc" and "12.5" all give the fallback, while " 20 "
// counts as 20. A number outside the range moves to the nearer end. The fallback itself is not
// clamped, so the caller has to pass one that fits.
qint64 AppSettings::readNumber(const QSettings &settings, const QString &key, Range range, qint64 fallback)
{
    bool isNumber = false;
    const qint64 value = settings.value(key).toString().trimmed().toLongLong(&isNumber);
    return isNumber ? qBound(range.min, value, range.max) : fallback;
}

void AppSettings::saveNetSetting()
{
    QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("NetworkSettings"));
    settings.setValue(QStringLiteral("domainName"), m_companyCode);
    settings.setValue(QStringLiteral("currentHostAddress"), m_serverAddress);
    settings.setValue(QStringLiteral("currentHostPort"), m_serverPort);
}

void AppSettings::setNetSetting(const QString &companyCode, const QString &address, bool advanced,
                                int port)
{
    Q_UNUSED(advanced)
    m_companyCode = companyCode;
    m_serverAddress = address;
    m_serverPort = port;
    saveNetSetting();
}

QString AppSettings::msgTokenKey() const
{
    QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("NetworkSettings"));
    // Read afresh on each call, so a changed entry counts without a restart. The default stands in
    // only for a missing entry.
    return settings.value(QStringLiteral("MsgTokenKey"), QLatin1String(kDefaultMsgTokenKey))
        .toString();
}

QString AppSettings::savedPasswordKey() const
{
    QSettings settings(QStringLiteral("Sorkel"), QStringLiteral("NetworkSettings"));
    return settings
        .value(QStringLiteral("SavedPasswordKey"), QLatin1String(kDefaultSavedPasswordKey))
        .toString();
}

// --- folders -----------------------------------------------------------------

// The folders' scope has one name whatever the interface language, so a
// change of language keeps the history.
QString AppSettings::systemStoreName() const
{
    return QStringLiteral("SystemSettings");
}

// Older versions kept the folders under the translated scope name; a value
// found only there is still the user's folder.
QVariant AppSettings::storedFolder(const QString &key, const QVariant &fallback)
{
    // The fixed scope is asked first, then the translated one, then the fallback is taken. The
    // fallback is not stored, so it is worked out again at each start.
    QSettings settings(QStringLiteral("Sorkel"), systemStoreName());
    if (settings.contains(key))
        return settings.value(key);
    const QString translated = tr("SystemSettings");
    // When the translation equals the fixed name, both scopes are the same store, which has just
    // been searched.
    if (translated != systemStoreName()) {
        QSettings older(QStringLiteral("Sorkel"), translated);
        if (older.contains(key)) {
            // Copied under the fixed name, so the next lookup finds it whatever the interface
            // language is by then. The old value is returned below even if this write fails.
            settings.setValue(key, older.value(key));
            written(settings);
            return older.value(key);
        }
    }
    return fallback;
}

bool AppSettings::written(QSettings &settings)
{
    // QSettings holds changes back, so status() can tell of a failed write only after sync(). A
    // failure is reported here, and callers need only pass the result on.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    emit storageProblem(tr("The settings could not be written to %1.")
                            .arg(QDir::toNativeSeparators(settings.fileName())));
    return false;
}

// ";" separates the phrases, so one inside a phrase is escaped.
QString AppSettings::joinQuickReplies(const QStringList &phrases)
{
    QStringList escaped;
    for (QString phrase : phrases) {
        // Backslashes go first; the other way round, the one put before a ";" would itself be
        // doubled. The phrase a;b becomes a\;b, and c\d becomes c\\d.
        phrase.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        phrase.replace(QLatin1Char(';'), QLatin1String("\\;"));
        escaped << phrase;
    }
    return escaped.join(QLatin1Char(';'));
}

// Undoes joinQuickReplies() in one pass: a\;b;c gives the two phrases a;b and c.
QStringList AppSettings::splitQuickReplies(const QString &text)
{
    QStringList phrases;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The character after a backslash is taken as it is, which also steps over an escaped ";".
        // A backslash at the very end has nothing to escape and is kept as plain text.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text.at(++i);
        } else if (c == QLatin1Char(';')) {
            // Empty phrases are dropped, so an empty text gives an empty list rather than one
            // blank phrase, and ;;a gives just a.
            if (!current.isEmpty())
                phrases << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        phrases << current;
    return phrases;
}

QString AppSettings::defaultDownloadPath()
{
    // Made whole: a home without a documents folder yet still gets its own.
    const QString path = documentsPath() + QStringLiteral("/Sorkel/My Received Files");
    QDir().mkpath(path);
    return path;
}

QString AppSettings::baseDataPath() const
{
    QString path = documentsPath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QStringLiteral("Sorkel/Data");
    // The folder is made on each call, so the path can be used at once.
    PrivateFiles::makeFolder(path);
    return path;
}

QString AppSettings::dataPath() const
{
    return m_dataDir;
}

QString AppSettings::downloadPath()
{
    // Before the settings are read or a user is known, no empty part may
    // turn the path into the file system's root.
    const QString base = m_attachDir.isEmpty() ? defaultDownloadPath() : m_attachDir;
    const QString userId = m_loginValues.userId;
    // With base /files and user u1 this is /files/u1, which keeps the files of several users
    // apart; with no user yet it is the base itself.
    const QString path = userId.isEmpty() ? base : QStringLiteral("%1/%2").arg(base, userId);
    // When the folder neither exists nor can be made, for instance on a drive that is gone, the
    // system's download folder is used, without a part for the user.
    if (!QDir(path).exists() && !QDir().mkpath(path))
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return path;
}

QString AppSettings::expressionPath()
{
    // enterFolder() stays where it is on failure, so the result is the deepest folder reached: if
    // Expression cannot be made, the account's folder goes straight under Sorkel.
    QDir dir(documentsPath());
    enterFolder(dir, QStringLiteral("Sorkel"));
    enterFolder(dir, QStringLiteral("Expression"));
    enterFolder(dir, m_loginValues.accountKey);
    return dir.absolutePath();
}

void AppSettings::setDataStorgePath(const QString &path)
{
    // Set before userIniPath() runs below, as that builds its path from this field.
    m_dataDir = path;
    QSettings settings(QStringLiteral("Sorkel"), systemStoreName());
    settings.setValue(QStringLiteral("DataDir"), m_dataDir);
    written(settings);
    // Before the first login reply there is no user whose file could move.
    waitForWrites();
    // Queued writes carry the old path and have finished by now; ids set from here on go to the
    // new file. Only the path changes here, and the settings in memory are neither reloaded nor
    // written.
    if (!m_iniPath.isEmpty())
        m_iniPath = userIniPath();
}

QString AppSettings::userIniPath() const
{
    // With /d, site s1 and account k9 this gives /d/s1/User/k9/data.ini. The three parts go in
    // with a single arg() call, so a "%1" inside a folder's name is not taken for a placeholder.
    return QStringLiteral("%1/%2/User/%3/data.ini").arg(m_dataDir, m_loginValues.siteId, m_loginValues.accountKey);
}

// --- per-user settings -------------------------------------------------------

bool AppSettings::loadUserSetting()
{
    // Both fallbacks are worked out before the lookup, so the default folders are created even
    // when a stored folder is then used.
    m_attachDir = storedFolder(QStringLiteral("AttachDir"), defaultDownloadPath()).toString();
    m_dataDir = storedFolder(QStringLiteral("DataDir"), baseDataPath()).toString();
    // A stored folder that is gone and cannot be made again is replaced for this run only. The
    // stored value stays, so the folder is used again once it is back.
    if (!QDir(m_dataDir).exists() && !PrivateFiles::makeFolder(m_dataDir))
        m_dataDir = baseDataPath();
    // Pictures and faces an older version left readable by others become
    // the user's alone, as the data files are.
    PrivateFiles::tightenLater(m_dataDir + QStringLiteral("/FileCache"));
    PrivateFiles::tightenLater(documentsPath() + QStringLiteral("/Sorkel/Expression"));

    // Emptied before the file is opened, so that a failure below does not leave an earlier load's
    // accounts in the list.
    m_savedAccounts.clear();
    // Lets changed() report again, once for each load.
    m_storeFailureReported = false;
    const QString path = m_dataDir + QStringLiteral("/data.db");
    const LocalDatabase::Result opened = m_accounts.open(path);
    if (opened.state == LocalDatabase::State::Unavailable) {
        qCWarning(lcData, "AppSettings: saved accounts unavailable, %s not opened", qPrintable(path));
        // The user is told of the cause just below, so changed() should not add a second message
        // when a later change fails for the same reason.
        m_storeFailureReported = true;
        emit storageProblem(tr("The file of saved accounts %1 cannot be opened or written (%2), so accounts and "
                               "passwords will not be remembered.")
                                .arg(QDir::toNativeSeparators(path), opened.reason));
        return false;
    }
    // Unlike Unavailable, this goes on to load the accounts after telling the user where the
    // damaged file went.
    if (opened.state == LocalDatabase::State::Recovered) {
        emit storageProblem(tr("The file of saved accounts was damaged, so it was kept as %1 and accounts and "
                               "passwords must be entered again.")
                                .arg(QDir::toNativeSeparators(opened.movedTo)));
    }
    loadSavedAccounts();
    return true;
}

// Takes the outcome of a change to the saved accounts and hands it back, telling the user of the
// first failure only. Otherwise a broken file would bring up a message at each attempt.
bool AppSettings::changed(bool done)
{
    if (done)
        return true;
    if (!m_storeFailureReported) {
        m_storeFailureReported = true;
        emit storageProblem(tr("The saved accounts could not be changed (%1).").arg(m_accounts.lastError()));
    }
    return false;
}

void AppSettings::loadDataSetting()
{
    // An id still queued would otherwise be missing from what is read below.
    waitForWrites();
    // Until this is set, the id setters change memory only, as there is no file to write to.
    m_iniPath = userIniPath();
    // Ends the hold begun by holdSyncIds(); ids reach the file again.
    m_syncIdsHeld = false;
    QSettings ini(m_iniPath, QSettings::IniFormat);

    ini.beginGroup(QStringLiteral("Organization"));
    m_orgSyncId = ini.value(QStringLiteral("SyncID")).toString();
    m_userSyncId = ini.value(QStringLiteral("uSyncID")).toString();
    ini.endGroup();

    ini.beginGroup(QStringLiteral("WorkStation"));
    m_iconSize = int(readNumber(ini, QStringLiteral("IconSize"), IconSizeRange, 0));
    m_showOnline = ini.value(QStringLiteral("ShowOnline"), false).toBool();
    m_personFirst = ini.value(QStringLiteral("PersonFirst"), true).toBool();
    ini.endGroup();

    // In an ini file Qt writes this group as [%General], because it keeps [General] for keys
    // outside any group.
    ini.beginGroup(QStringLiteral("General"));
    m_autoLeaveTime = int(readNumber(ini, QStringLiteral("AutoLeaveTime"), AutoLeaveRange, 15));
    m_openDepDirectory = ini.value(QStringLiteral("openDepDirectory"), false).toBool();
    ini.endGroup();

    ini.beginGroup(QStringLiteral("ChatFont"));
    const QString defaultFamily = QLocale::system().language() == QLocale::Chinese
        ? QStringLiteral("Songti TC") : QStringLiteral("Arial");
    m_fontFamily = ini.value(QStringLiteral("fontFamily"), defaultFamily).toString();
    // readNumber() does not clamp its fallback, so the application's own size is brought into the
    // range here.
    m_fontSize = int(readNumber(ini, QStringLiteral("fontSize"), FontSizeRange,
                                qBound<qint64>(FontSizeRange.min, s_defaultFontSize, FontSizeRange.max)));
    ini.endGroup();

    ini.beginGroup(QStringLiteral("SendMsg"));
    // Clamped before the cast, so a number edited into the file cannot become a key type outside
    // HotKeyRange.
    m_sendMsgHotKey = static_cast<SendMsgHotKeyType>(readNumber(ini, QStringLiteral("HotKey"), HotKeyRange, SendByEnter));
    ini.endGroup();

    ini.beginGroup(QStringLiteral("MsgSetting"));
    m_recvMsgTipShow = ini.value(QStringLiteral("RecvMsgTipShow"), true).toBool();
    m_msgReadedTipShow = ini.value(QStringLiteral("MsgReadedTipShow"), true).toBool();
    m_enableAutoReply = ini.value(QStringLiteral("EnableAutoReply"), false).toBool();
    // insert() replaces the entry, so a second load leaves no text of the user before.
    m_autoReplyMap.insert(QStringLiteral("Away"),
                          ini.value(QStringLiteral("Away"),
                                    tr("I am away now. I will contact you later.")).toString());
    m_autoReplyMap.insert(QStringLiteral("Busy"),
                          ini.value(QStringLiteral("Busy"),
                                    tr("I am busy now. I will contact you later.")).toString());
    m_autoReplyMap.insert(QStringLiteral("Disturb"),
                          ini.value(QStringLiteral("Disturb"), tr("Do not disturb.")).toString());
    m_grabWithoutWindow = ini.value(QStringLiteral("GrabWithoutWindow"), false).toBool();
    m_quickReplies = splitQuickReplies(ini.value(QStringLiteral("QuickReply")).toString());
    ini.endGroup();

    ini.beginGroup(QStringLiteral("Serid"));
    // saveDataSetting() does not write this value; it gets to the file through setSerid().
    m_localSerid = readNumber(ini, QStringLiteral("localSerid"), SeridRange, 0);
    ini.endGroup();

    // Both open the file again through m_iniPath, so they can run only after it is set above.
    loadSoundSetting();
    loadHotKeySetting();
}

void AppSettings::loadSoundSetting()
{
    waitForWrites();
    QSettings ini(m_iniPath, QSettings::IniFormat);

    ini.beginGroup(QStringLiteral("SoundPath"));
    for (const char *name : kSoundNames) {
        const QString key = QLatin1String(name);
        // The bundled sound is copied only when the file is missing, so one the user has put in
        // its place survives. It is copied even if the saved path below points elsewhere.
        const QString defaultPath = QStringLiteral("%1/%2.wav").arg(m_dataDir, key);
        // A copy takes the resource's read-for-all mode; the data folder is the user's alone.
        if (!QFile::exists(defaultPath) && QFile::copy(QStringLiteral(":/res/%1.wav").arg(key), defaultPath))
            QFile::setPermissions(defaultPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The index operator creates the entry on the first load, and later loads overwrite it.
        m_soundMap[key].path = ini.value(key, defaultPath).toString();
    }
    ini.endGroup();

    ini.beginGroup(QStringLiteral("SoundSwitch"));
    for (const char *name : kSoundNames) {
        const QString key = QLatin1String(name);
        m_soundMap[key].enabled = ini.value(key, true).toBool();
    }
    ini.endGroup();
}

// Also drops hot keys that setHotKeyInfo() changed but saveDataSetting() has not yet written. It
// emits no HotKeyChanged, so whoever registered the keys has to read them again.
void AppSettings::loadHotKeySetting()
{
    waitForWrites();
    QSettings ini(m_iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("HotKey"));
    m_hotKeyViewMsg = ini.value(QStringLiteral("ViewMsg"), QStringLiteral("Ctrl+Alt+U")).toString();
    m_hotKeyShowMainWnd = ini.value(QStringLiteral("showMainWnd"), QStringLiteral("Ctrl+Alt+S")).toString();
    m_hotKeyScreenShot = ini.value(QStringLiteral("ScreenShot"), QStringLiteral("Ctrl+Alt+A")).toString();
    ini.endGroup();
}

bool AppSettings::saveDataSetting()
{
    // Memory holds the newest ids. An older one still queued has to land before the file is
    // written here, not after.
    waitForWrites();
    bool ok = true;
    // Before loadDataSetting() there is no user file; only the download folder is saved then, and
    // the result depends on that alone.
    if (!m_iniPath.isEmpty()) {
        QSettings ini(m_iniPath, QSettings::IniFormat);

        ini.beginGroup(QStringLiteral("Organization"));
        ini.setValue(QStringLiteral("SyncID"), m_orgSyncId);
        ini.setValue(QStringLiteral("uSyncID"), m_userSyncId);
        ini.endGroup();

        ini.beginGroup(QStringLiteral("WorkStation"));
        ini.setValue(QStringLiteral("IconSize"), m_iconSize);
        ini.setValue(QStringLiteral("ShowOnline"), m_showOnline);
        ini.setValue(QStringLiteral("PersonFirst"), m_personFirst);
        ini.endGroup();

        ini.beginGroup(QStringLiteral("General"));
        ini.setValue(QStringLiteral("AutoLeaveTime"), m_autoLeaveTime);
        ini.setValue(QStringLiteral("openDepDirectory"), m_openDepDirectory);
        ini.endGroup();

        ini.beginGroup(QStringLiteral("ChatFont"));
        ini.setValue(QStringLiteral("fontFamily"), m_fontFamily);
        ini.setValue(QStringLiteral("fontSize"), m_fontSize);
        ini.endGroup();

        ini.beginGroup(QStringLiteral("SendMsg"));
        ini.setValue(QStringLiteral("HotKey"), static_cast<int>(m_sendMsgHotKey));
        ini.endGroup();

        ini.beginGroup(QStringLiteral("SoundPath"));
        // The loop runs over the known names rather than the map, so an entry under another name
        // is not saved.
        for (const char *name : kSoundNames)
            ini.setValue(QLatin1String(name), m_soundMap.value(QLatin1String(name)).path);
        ini.endGroup();

        ini.beginGroup(QStringLiteral("SoundSwitch"));
        for (const char *name : kSoundNames)
            ini.setValue(QLatin1String(name), m_soundMap.value(QLatin1String(name)).enabled);
        ini.endGroup();

        ini.beginGroup(QStringLiteral("MsgSetting"));
        ini.setValue(QStringLiteral("RecvMsgTipShow"), m_recvMsgTipShow);
        ini.setValue(QStringLiteral("MsgReadedTipShow"), m_msgReadedTipShow);
        ini.setValue(QStringLiteral("EnableAutoReply"), m_enableAutoReply);
        ini.setValue(QStringLiteral("Away"), m_autoReplyMap.value(QStringLiteral("Away")));
        ini.setValue(QStringLiteral("Busy"), m_autoReplyMap.value(QStringLiteral("Busy")));
        ini.setValue(QStringLiteral("Disturb"), m_autoReplyMap.value(QStringLiteral("Disturb")));
        ini.setValue(QStringLiteral("GrabWithoutWindow"), m_grabWithoutWindow);
        // Joined with escapes, so that splitQuickReplies() gets the same phrases back even when
        // one contains a ";".
        ini.setValue(QStringLiteral("QuickReply"), joinQuickReplies(m_quickReplies));
        ini.endGroup();

        ini.beginGroup(QStringLiteral("HotKey"));
        ini.setValue(QStringLiteral("ViewMsg"), m_hotKeyViewMsg);
        ini.setValue(QStringLiteral("showMainWnd"), m_hotKeyShowMainWnd);
        ini.setValue(QStringLiteral("ScreenShot"), m_hotKeyScreenShot);
        ini.endGroup();
        // One check covers all the groups above, as sync() writes them out together.
        ok = written(ini);
    }

    QSettings settings(QStringLiteral("Sorkel"), systemStoreName());
    settings.setValue(QStringLiteral("AttachDir"), m_attachDir);
    // written() stands first so that it runs even when the ini file has failed; the other way
    // round, a failure to store the folder would go unreported.
    return written(settings) && ok;
}

void AppSettings::setOrgSyncID(const QString &id)
{
    m_orgSyncId = id;
    // The id in memory is updated in any case. It is kept from the file while no user file is
    // known or while holdSyncIds() is in force.
    if (m_iniPath.isEmpty() || m_syncIdsHeld)
        return;
    writeLater(QStringLiteral("Organization/SyncID"), id);
}

void AppSettings::setUserSyncID(const QString &id)
{
    m_userSyncId = id;
    if (m_iniPath.isEmpty() || m_syncIdsHeld)
        return;
    writeLater(QStringLiteral("Organization/uSyncID"), id);
}

void AppSettings::clearSyncIds()
{
    // Each write of the file waits for two flushes to the disk.
    if (m_orgSyncId.isEmpty() && m_userSyncId.isEmpty())
        return;
    m_orgSyncId.clear();
    m_userSyncId.clear();
    if (m_iniPath.isEmpty() || m_syncIdsHeld)
        return;
    // An id still queued would otherwise be written after the clearing and come back.
    waitForWrites();
    QSettings ini(m_iniPath, QSettings::IniFormat);
    // Both keys go through one QSettings object, so the file is written once for the two.
    ini.setValue(QStringLiteral("Organization/SyncID"), QString());
    ini.setValue(QStringLiteral("Organization/uSyncID"), QString());
}

void AppSettings::holdSyncIds()
{
    // From here on setOrgSyncID() and setUserSyncID() change memory only, until loadDataSetting()
    // lifts the hold.
    m_syncIdsHeld = true;
    if (m_iniPath.isEmpty())
        return;
    // After any id still being written, or that write would bring it back.
    waitForWrites();
    QSettings ini(m_iniPath, QSettings::IniFormat);
    // A removed key reads back as an empty id, just as in a new file.
    ini.remove(QStringLiteral("Organization/SyncID"));
    ini.remove(QStringLiteral("Organization/uSyncID"));
}

void AppSettings::setSerid(long long id)
{
    m_localSerid = id;
    // Unlike the sync ids, this one is written even while they are held.
    if (m_iniPath.isEmpty())
        return;
    writeLater(QStringLiteral("Serid/localSerid"), static_cast<qint64>(id));
}

void AppSettings::writeLater(const QString &key, const QVariant &value)
{
    // Each write of the file waits for two flushes to the disk, which the
    // GUI thread should not. The id is written after what it stands for is
    // stored; a crash in between only makes the next start ask for more.
    m_iniWriter.start([path = m_iniPath, key, value] {
        // The task works on its own copies of path, key and value and touches no member, so a
        // change of m_iniPath does not redirect it. The file is written when this object goes out
        // of scope.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(key, value);
    });
}

// Blocks the caller until the queue is empty. Any new code that opens the ini file has to call
// this first, or it may read a value about to be replaced.
void AppSettings::waitForWrites()
{
    m_iniWriter.waitForDone();
}

// Memory only, as with the plain setters below: the value reaches the file with saveDataSetting().
// It is not clamped here; IconSizeRange applies when it is read back.
void AppSettings::setIconSize(int size)
{
    m_iconSize = size;
}

void AppSettings::setShowOnline(bool on)
{
    m_showOnline = on;
}

void AppSettings::setSendMsgSetting(AppSettings::SendMsgHotKeyType type)
{
    m_sendMsgHotKey = type;
}

void AppSettings::getTextInfo(QString &family, int &size) const
{
    family = m_fontFamily;
    size = m_fontSize;
}

void AppSettings::setTextInfo(const QString &family, int size)
{
    m_fontFamily = family;
    m_fontSize = size;
    // Emitted after both fields are set, so a slot that calls getTextInfo() gets the new font.
    emit fontSettingChanged(family, size);
}

void AppSettings::setHotKeyInfo(const QString &viewMsg, const QString &showMainWnd,
                                const QString &screenShot)
{
    m_hotKeyViewMsg = viewMsg;
    m_hotKeyShowMainWnd = showMainWnd;
    m_hotKeyScreenShot = screenShot;
    emit HotKeyChanged(viewMsg, showMainWnd, screenShot);
}

void AppSettings::setautoReplyMap(const QString &away, const QString &busy, const QString &disturb)
{
    // A blank text means "not edited", never "reply with nothing".
    const auto store = [this](const QString &key, const QString &text) {
        // Whitespace is stripped for the test only: "   " leaves the earlier text in place, while
        // " Back soon " is stored with its spaces.
        if (!text.simplified().isEmpty())
            m_autoReplyMap.insert(key, text);
    };
    store(QStringLiteral("Away"), away);
    store(QStringLiteral("Busy"), busy);
    store(QStringLiteral("Disturb"), disturb);
}

void AppSettings::setSoundMapData(QString name, QString path, bool enabled)
{
    // An unknown name gets an entry here, but only those in kSoundNames are saved.
    SoundSetting &sound = m_soundMap[name];
    sound.path = path;
    sound.enabled = enabled;
}

void AppSettings::setGrabWithoutWindow(bool on)
{
    m_grabWithoutWindow = on;
    // Emitted on each call, even when the value is the same as before.
    emit sgnGrabWithoutWindow(on);
}
