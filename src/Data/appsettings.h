#ifndef APPSETTINGS_H
#define APPSETTINGS_H

#include "savedaccount.h"
#include "soundsetting.h"
#include "Data/Store/usersettingstore.h"
#include "Network/sessionsettings.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include <limits>

class QSettings;
struct LoginValues;

// The client's one settings object: server settings and storage folders in the
// native store, the logged-in user's settings in his data.ini, and the saved
// accounts in the data folder's data.db. Every store is opened per use.
class AppSettings : public QObject, public SessionSettings
{
    Q_OBJECT

public:
    enum SendMsgHotKeyType {
        SendByEnter = 0,
        SendByCtrlEnter = 1
    };
    Q_ENUM(SendMsgHotKeyType)

    // The sane range of a numeric setting. A stored value outside it (a
    // hand-edited file) is read as the nearer end; one that is no number as
    // the setting's default.
    struct Range
    {
        qint64 min;
        qint64 max;
    };
    static constexpr Range ServerPortRange{1, 65535};
    static constexpr Range IconSizeRange{0, 2};
    static constexpr Range AutoLeaveRange{1, 99};
    static constexpr Range FontSizeRange{6, 72};
    static constexpr Range HotKeyRange{SendByEnter, SendByCtrlEnter};
    static constexpr Range SeridRange{0, std::numeric_limits<qint64>::max()};

    // The user's paths follow login, the application's login values, which
    // outlive the settings.
    explicit AppSettings(const LoginValues &login, QObject *parent = nullptr);
    ~AppSettings() override;

    // The font size a user gets until he chooses one; the application's.
    static void setDefaultFontSize(int pointSize);

    void loadNetSetting();
    void saveNetSetting();
    void setNetSetting(const QString &companyCode, const QString &address, bool advanced, int port);
    QString msgTokenKey() const override;
    QString savedPasswordKey() const;

    QString defaultDownloadPath();
    QString baseDataPath() const;
    QString dataPath() const;
    QString downloadPath();
    QString expressionPath();
    void setDataStorgePath(const QString &path);

    bool loadUserSetting();
    void loadDataSetting() override;
    void loadSoundSetting();
    void loadHotKeySetting();
    // False, after telling storageProblem, when a file could not be written.
    bool saveDataSetting();

    void setOrgSyncID(const QString &id);
    void setUserSyncID(const QString &id);
    // Both ids emptied in one write, and none when they already are.
    void clearSyncIds();
    // The sync ids and serial number are written to the user's file on a
    // worker; this returns once every such write is in the file.
    void waitForWrites();
    // While the user's database is not in step with the server, the stored
    // sync ids are emptied and later ones kept in memory only, so the next
    // start downloads everything afresh. Until the next user's settings load.
    void holdSyncIds();
    bool syncIdsHeld() const { return m_syncIdsHeld; }
    void setSerid(long long id);
    void setIconSize(int size);
    void setShowOnline(bool on);
    void setSendMsgSetting(AppSettings::SendMsgHotKeyType type);
    void getTextInfo(QString &family, int &size) const;
    void setTextInfo(const QString &family, int size);
    void setHotKeyInfo(const QString &viewMsg, const QString &showMainWnd, const QString &screenShot);
    void setautoReplyMap(const QString &away, const QString &busy, const QString &disturb);
    void setSoundMapData(QString name, QString path, bool enabled);

    SavedAccount getCurrentUserInfo() const;
    void setUserNameAndPassword(const QString &name, const QString &password, bool savePassword) override;
    void updateSavePasswordState(bool savePassword);
    void updateCurrentUserPassword(const QString &password);
    void removeUserInfo(const QString &name);
    void closeUserSetting();

    QString companyCode() const override { return m_companyCode; }
    QString serverAddress() const override { return m_serverAddress; }
    int serverPort() const override { return m_serverPort; }
    QString orgSyncId() const override { return m_orgSyncId; }
    int autoLeaveMinutes() const override { return m_autoLeaveTime; }
    void setAutoLeaveMinutes(int minutes) { m_autoLeaveTime = minutes; }
    const QString &attachDir() const { return m_attachDir; }
    void setAttachDir(const QString &dir) { m_attachDir = dir; }
    bool openDepDirectory() const { return m_openDepDirectory; }
    void setOpenDepDirectory(bool on) { m_openDepDirectory = on; }
    bool recvMsgTipShow() const { return m_recvMsgTipShow; }
    void setRecvMsgTipShow(bool on) { m_recvMsgTipShow = on; }
    bool msgReadedTipShow() const { return m_msgReadedTipShow; }
    void setMsgReadedTipShow(bool on) { m_msgReadedTipShow = on; }
    bool autoReplyEnabled() const { return m_enableAutoReply; }
    void setAutoReplyEnabled(bool on) { m_enableAutoReply = on; }
    const QMap<QString, QString> &autoReplyMap() const { return m_autoReplyMap; }
    const QMap<QString, SoundSetting> &soundMap() const { return m_soundMap; }
    const QString &hotKeyShowMainWnd() const { return m_hotKeyShowMainWnd; }
    const QString &hotKeyScreenShot() const { return m_hotKeyScreenShot; }
    const QList<SavedAccount> &savedAccounts() const { return m_savedAccounts; }
    int iconSize() const { return m_iconSize; }
    bool showOnline() const { return m_showOnline; }
    bool personFirst() const { return m_personFirst; }
    bool grabWithoutWindow() const { return m_grabWithoutWindow; }
    // Without telling the menus that show the choice.
    void setGrabWithoutWindowQuietly(bool on) { m_grabWithoutWindow = on; }
    void setPersonFirst(bool on) { m_personFirst = on; }
    const QString &iniPath() const { return m_iniPath; }
    void setIniPath(const QString &path) { m_iniPath = path; }
    const QString &userSyncId() const { return m_userSyncId; }
    const QString &fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family) { m_fontFamily = family; }
    int fontSize() const { return m_fontSize; }
    void setFontSize(int size) { m_fontSize = size; }
    SendMsgHotKeyType sendMsgHotKey() const { return m_sendMsgHotKey; }
    void setSoundMap(const QMap<QString, SoundSetting> &sounds) { m_soundMap = sounds; }
    // The whole map as given, blank texts included.
    void replaceAutoReplies(const QMap<QString, QString> &replies) { m_autoReplyMap = replies; }
    const QStringList &quickReplies() const { return m_quickReplies; }
    void setQuickReplies(const QStringList &phrases) { m_quickReplies = phrases; }
    const QString &hotKeyViewMsg() const { return m_hotKeyViewMsg; }
    void setHotKeyScreenShot(const QString &keys) { m_hotKeyScreenShot = keys; }
    qint64 localSerid() const { return m_localSerid; }

    // Quick replies as data.ini keeps them: one text, ";" between phrases
    // and escaped inside them; empty phrases are dropped on reading.
    static QString joinQuickReplies(const QStringList &phrases);
    static QStringList splitQuickReplies(const QString &text);
    // Syncs the store; false, after telling storageProblem, when it failed.
    bool written(QSettings &settings);

public slots:
    void setGrabWithoutWindow(bool on);

signals:
    // A one-sentence message for the user: the saved accounts' file was
    // damaged and replaced, cannot be used, or did not take a change.
    void storageProblem(const QString &message);
    void sgnGrabWithoutWindow(bool on);
    void fontSettingChanged(const QString &family, int size);
    void HotKeyChanged(const QString &viewMsg, const QString &showMainWnd, const QString &screenShot);

private:
    // Server settings ("NetworkSettings").
    QString m_companyCode;
    QString m_serverAddress;
    int m_serverPort = 0;

    // Storage folders (translated "SystemSettings").
    QString m_attachDir;
    QString m_dataDir;
    QString m_iniPath; // empty until the first login reply

    // Per-user settings (data.ini).
    QString m_orgSyncId;
    QString m_userSyncId;
    int m_iconSize = 0;
    bool m_showOnline = false;
    bool m_personFirst = false;
    int m_autoLeaveTime = 0;
    bool m_openDepDirectory = false;
    QString m_fontFamily;
    int m_fontSize = 0;
    SendMsgHotKeyType m_sendMsgHotKey = SendByEnter;
    QMap<QString, SoundSetting> m_soundMap; // "NewMsg", "Online", "NewAlert"
    bool m_grabWithoutWindow = false;
    bool m_recvMsgTipShow = false;
    bool m_msgReadedTipShow = false;
    bool m_enableAutoReply = false;
    QMap<QString, QString> m_autoReplyMap; // "Away", "Busy", "Disturb"
    QStringList m_quickReplies;
    QString m_hotKeyViewMsg;
    QString m_hotKeyShowMainWnd;
    QString m_hotKeyScreenShot;
    qint64 m_localSerid = 0;

    QList<SavedAccount> m_savedAccounts;

    // The value of key in range; fallback when it is missing or no number.
    static qint64 readNumber(const QSettings &settings, const QString &key, Range range, qint64 fallback);
    QString systemStoreName() const;
    // Kept under the one name from then on.
    QVariant storedFolder(const QString &key, const QVariant &fallback);
    QString userIniPath() const;
    QString encipherPassword(const QString &password) const;
    QString decipherPassword(const QString &stored) const;
    int findCurrentUser() const;
    int findSavedAccount(const QString &name) const;
    void loadSavedAccounts();
    // What a change of the saved accounts did; a failure is told once.
    bool changed(bool done);
    // Sets key in the user's file on the writer thread.
    void writeLater(const QString &key, const QVariant &value);

    const LoginValues &m_loginValues;
    UserSettingStore m_accounts;
    bool m_syncIdsHeld = false;
    bool m_storeFailureReported = false;
    // Writes the user's file: one thread, so the writes keep their order.
    QThreadPool m_iniWriter;
};

#endif // APPSETTINGS_H
