#ifndef PROFILEFORM_H
#define PROFILEFORM_H

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class CalendarEdit;
class CommonSocket;
class DataManager;
class PersonData;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QToolButton;
class QWidget;
struct ProfileServices;

// What both profile views share: the keys and bodies of a profile change
// (command 206), the birthday on the wire, the signature limit, the edit
// rights of the directory's role rules, and showing, saving and picture
// changes of the fields each view lays out its own way.
class ProfileForm
{
    Q_DECLARE_TR_FUNCTIONS(ProfileForm)

public:
    using Items = QList<QPair<QString, QString>>;

    struct Fields
    {
        QLineEdit *job;
        QLineEdit *phone;
        QLineEdit *mobile;
        QLineEdit *room;
        QLineEdit *email;
        CalendarEdit *birth;
        QComboBox *sex;
        QTextEdit *signature;
    };

    // Bits of the directory's profile_edit rules.
    enum EditRight {
        ContactRight = 1,   // birthday, telephone, mobile, room, e-mail
        TitleRight = 2,     // title
        SignatureRight = 4, // signature, together with ContactRight
        PictureRight = 8    // a new picture may be uploaded
    };

    static constexpr int SignatureLimit = 40;
    // The server keeps birthdays as midnight of its own zone, UTC+8.
    static constexpr qint64 ServerZoneMsecs = 8LL * 3600 * 1000;

    static const QString JobKey;
    static const QString PhoneKey;
    static const QString MobileKey;
    static const QString BirthdayKey;
    static const QString RoomKey;
    static const QString SexKey;
    static const QString EmailKey;
    static const QString NoteKey;
    static const QString PictureKey;

    // The rights the directory's role rules grant now.
    static int editRights(const DataManager &directory);

    // <u>, one <i s1="KEY"><![CDATA[value]]></i> per item, </u>. Written
    // as XML, so no typed value can end its element or add another; characters
    // XML cannot carry are left out.
    static QString body(const Items &items);
    // The pairs "KEY=value" joined by ';'.
    static QString text(const Items &items);

    // Microseconds of midnight at UTC+8 of the date, in decimal; empty when
    // the three numbers make no valid date.
    static QString birthdayValue(int year, int month, int day);
    // The date of a stored birthday ("yyyy-MM-dd ..."); null when there is none.
    static QDate storedBirthday(const QVariant &stored);
    // Combo-box index of a stored sex: 1 is 0, 2 is 1, anything else 0.
    static int sexIndex(const QVariant &stored);

    // Keeps a signature within SignatureLimit characters: a typed excess goes
    // from just before the cursor; a text the view set is cut to its start.
    // True when it changed the text.
    static bool limitSignature(QTextEdit *edit, bool setByView);
    // A line that says how many characters the signature may still take,
    // kept up to date as it is typed: the limit is no surprise. Hidden; the
    // view shows it while the signature is edited.
    static QLabel *signatureCounter(QTextEdit *edit, QWidget *parent);

    // The seven pairs a save sends; the birthday only when it is a date.
    static Items items(const Fields &fields);
    // A record's details into the fields, all but the signature.
    static void showDetails(const Fields &fields, const PersonData *record);
    // Sends the details and the signature as two changes, then asks for the
    // profile again: what the server stored, not what was typed, is what
    // stays on screen, so a refused change comes back as the old values.
    static void save(CommonSocket &socket, const QString &userId, const Fields &fields);
    // Opens the picture editor over parent. Once accepted, the picture shows
    // on button, goes to the server as sendAs's and onto userId's record.
    static void changePicture(QWidget *parent, QToolButton *button, const ProfileServices &services,
                              const QString &sendAs, const QString &userId);
};

#endif // PROFILEFORM_H
