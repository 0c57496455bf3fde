#ifndef PERSONDATA_H
#define PERSONDATA_H

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

#include <memory>

class BaseModel;
class DataManager;
class PersonNode;
struct PersonRow;

// Letter-avatar colours; a user's colour is chosen by the numeric id.
extern const QColor AutoColorLost[5];

// The one in-memory record of a user, shared by every node that shows the
// user; the last of them frees it. Changes are made on the record and then
// announced with updateData().
class PersonData : public QObject, public std::enable_shared_from_this<PersonData>
{
    Q_OBJECT

public:
    enum PersonState {
        Online = 0,
        OtherTerminalOnline = 1, // desktop offline, another terminal online
        Busy = 2,
        DoNotDisturb = 3,
        Away = 4,
        Offline = 5
    };
    Q_ENUM(PersonState)

    // Bits of getDatas()/setDatas(), one per column of the user's row.
    enum DataField {
        PositionField = 0x0008,
        TelField = 0x0010,
        ShortNumberField = 0x0020,
        EmailField = 0x0040,
        HeadField = 0x0080,
        FullSpellField = 0x0200,
        SimpleSpellField = 0x0400,
        BirthdayField = 0x0800,
        SexField = 0x1000,
        AddressField = 0x4000,
        MobileField = 0x8000
    };

    // A record of the directory that is its parent, when it is one.
    explicit PersonData(const QString &id, QObject *parent = nullptr);
    // The directory keeps the user's row, presence and avatar cache; the
    // record reads them from it when it has one.
    PersonData(const QString &id, DataManager *directory, QObject *parent);
    // Built from a row read beforehand; null when the table has none.
    PersonData(const QString &id, const PersonRow *row, DataManager *directory);
    ~PersonData() override;

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    // Draws the letter avatar while the user has no avatar; no notification.
    void setName(const QString &name);
    const QString &note() const { return m_note; }
    void setNote(const QString &note) { m_note = note; }
    const QString &ssid() const { return m_ssid; }
    void setSsid(const QString &ssid) { m_ssid = ssid; }
    const QString &brandid() const { return m_brandid; }
    void setBrandid(const QString &brandid) { m_brandid = brandid; }
    const QString &fullSpell() const { return m_fullSpell; }
    void setFullSpell(const QString &fullSpell) { m_fullSpell = fullSpell; }
    int accountState() const { return m_accountState; }
    void setAccountState(int state) { m_accountState = state; }

    // The small avatar; null while the user has neither picture nor name.
    const QImage &image() const;
    // Makes the picture the avatar, scaled and rounded; no notification.
    void setImage(const QImage &image);
    // Drops the drawn avatar: the picture stored for head is read when the
    // avatar is next needed. No notification.
    void deferAvatar(const QString &head);
    bool isLetterAvatar() const;
    // The large avatar for profile windows and pop-ups as far as it is at
    // hand: the letter avatar or the small one. requestBigImage decodes the
    // stored picture on a worker; done gets it later while context lives,
    // and never hears when there is none.
    QImage getBigImage() const;
    void requestBigImage(QObject *context, std::function<void(const QImage &)> done) const;

    // Set by the lists that queue the user for a presence query.
    bool isOnlineQueued() const { return m_onlineQueued; }
    void setOnlineQueued(bool queued) { m_onlineQueued = queued; }

    PersonState desktopState() const { return m_desktopState; }
    PersonState otherState() const { return m_otherState; }
    // The shown presence: the desktop's, or 1 when only another terminal is on.
    PersonState state() const;

    void updateState(PersonData::PersonState state, int terminal);
    void clearState();

    // Repaints every node of the record in its model, then emits dataChanged.
    void updateData(const QVector<int> &roles);
    QModelIndex findIndexInModel(BaseModel *model) const;

    QMap<int, QVariant> getDatas(int mask) const;
    void setDatas(int mask, const QMap<int, QString> &values);

    // The nodes that show the user, in the order they attached.
    const QList<PersonNode *> &nodes() const { return m_nodes; }
    void attachNode(PersonNode *node);
    void detachNode(PersonNode *node);

    static QColor letterColor(const QString &id);
    // Wire presence (0 offline, 1 online, 2 away, 3 busy, 4 idle, 5 do not
    // disturb) as shown; anything else is offline.
    static PersonState stateOfWire(int wire);
    // The wire presence that shows as the state; 0 for offline.
    static int wireOf(PersonState state);
    // Terminal classes: 1-3 desktop, 4-5 the others (mobile, web).
    static bool isDesktopTerminal(int terminal) { return terminal >= 1 && terminal <= 3; }
    static bool isOtherTerminal(int terminal) { return terminal == 4 || terminal == 5; }

signals:
    void contactChange(bool added);
    void onLineChange();
    void dataChanged(QVector<int> roles);

private:
    void loadFromDatabase();
    void applyRow(const PersonRow &row);
    // Opens the picture file or asks for it once the avatar is first needed.
    void resolveAvatar() const;
    void loadAvatar(const QString &head);
    void takePresenceCode();
    void setLetterAvatar();
    QImage drawLetterAvatar(int side, int radius, int pointSize, const QString &letter) const;
    QString avatarFile(const QString &head) const;

    bool m_onlineQueued = false;
    PersonState m_desktopState = Offline;
    PersonState m_otherState = Offline;
    int m_accountState = 0;
    bool m_letterAvatar = false;
    QPointer<DataManager> m_directory;
    QString m_id;
    QString m_name;
    QString m_note;
    QString m_ssid;
    QString m_brandid;
    QString m_fullSpell;
    // A letter avatar is drawn when first shown, so that loading a large
    // directory paints only the rows that appear.
    mutable QImage m_image;
    mutable QString m_pendingLetter;
    mutable bool m_letterPending = false;
    // Rebuilding thousands of records (a department picked again) would
    // otherwise open a file and send a request for each before any is shown.
    mutable bool m_avatarPending = false;
    // Counts the pictures set, so a decode overtaken by a newer one is dropped.
    quint64 m_avatarTurn = 0;
    QString m_pendingHead;
    QList<PersonNode *> m_nodes;
};

#endif // PERSONDATA_H
