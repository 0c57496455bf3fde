/*
 * Moves profile values between a person's record, the edit widgets and the XML sent to the server.
 * showDetails() fills the widgets from a record, items() reads them back as key and value pairs,
 * and body() turns such pairs into the XML that save() and changePicture() send. The class keeps
 * no state of its own: the widgets come in through Fields and the directory and socket through the
 * arguments. Conversions come in pairs that must stay in step, such as sexIndex() with the index
 * items() sends.
 */
#include "profileform.h"

#include "calendaredit.h"
#include "changeheadpicdialog.h"
#include "profileservices.h"
#include "Data/datamanager.h"
#include "Data/persondata.h"
#include "Network/commonsocket.h"
#include "Network/xmlchars.h"

#include <QComboBox>
#include <QLabel>
#include <QDateTime>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QXmlStreamWriter>

// These keys go out as the s1 attribute of each item, so changing one changes what the server
// receives. The signature travels under NoteKey.
const QString ProfileForm::JobKey = QStringLiteral("JOB");
const QString ProfileForm::PhoneKey = QStringLiteral("OPHONE");
const QString ProfileForm::MobileKey = QStringLiteral("MOBILE");
const QString ProfileForm::BirthdayKey = QStringLiteral("BIRTHDAY");
const QString ProfileForm::RoomKey = QStringLiteral("ROOMNUM");
const QString ProfileForm::SexKey = QStringLiteral("SEX");
const QString ProfileForm::EmailKey = QStringLiteral("EMAIL");
const QString ProfileForm::NoteKey = QStringLiteral("NOTE");
const QString ProfileForm::PictureKey = QStringLiteral("PIC");

namespace {

QString xmlText(const QString &value)
{
    QString clean;
    clean.reserve(value.size());
    // Works on whole code points: a character outside the 16-bit range is two surrogates in a
    // QString, and neither half would pass as an XML character by itself.
    const QVector<uint> codes = value.toUcs4();
    for (uint c : codes) {
        if (XmlChars::allowed(c))
            clean += QString::fromUcs4(&c, 1);
    }
    return clean;
}

} // namespace

int ProfileForm::editRights(const DataManager &directory)
{
    int rights = 0;
    // The order must match m_profileEdit: entry i switches on bits[i]. With only entries 0 and 3
    // set the result is 1 | 8 = 9.
    const int bits[4] = {ContactRight, TitleRight, SignatureRight, PictureRight};
    for (int i = 0; i < 4; ++i) {
        if (directory.m_profileEdit[i])
            rights |= bits[i];
    }
    return rights;
}

QString ProfileForm::body(const Items &items)
{
    QString out;
    QXmlStreamWriter writer(&out);
    writer.writeStartElement(QStringLiteral("u"));
    for (const auto &item : items) {
        writer.writeStartElement(QStringLiteral("i"));
        writer.writeAttribute(QStringLiteral("s1"), item.first);
        // Splits at "]]>" into several sections.
        writer.writeCDATA(xmlText(item.second));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return out;
}

QString ProfileForm::text(const Items &items)
{
    QStringList pairs;
    for (const auto &item : items)
        pairs << item.first + QLatin1Char('=') + item.second;
    return pairs.join(QLatin1Char(';'));
}

QString ProfileForm::birthdayValue(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return QString();
    // Midnight at UTC+8 comes eight hours before midnight UTC, hence the subtraction. For the day
    // after the Unix epoch that is 86400000 - 28800000 = 57600000 ms, sent as "57600000000";
    // earlier dates give negative numbers.
    const qint64 msecs = QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - ServerZoneMsecs;
    return QString::number(msecs * 1000);
}

QDate ProfileForm::storedBirthday(const QVariant &stored)
{
    // Only the first ten characters count, so a time after the date is ignored.
    return QDate::fromString(stored.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

int ProfileForm::sexIndex(const QVariant &stored)
{
    // Text that is no number converts to 0 and so becomes -1 here, which the next line turns into
    // 0 like any other value out of range.
    const int index = stored.toInt() - 1;
    return index == 0 || index == 1 ? index : 0;
}

bool ProfileForm::limitSignature(QTextEdit *edit, bool setByView)
{
    const QString text = edit->toPlainText();
    const int excess = text.size() - SignatureLimit;
    if (excess <= 0)
        return false;
    const int cursor = edit->textCursor().position();
    // With 43 characters and the cursor at 10 after a paste of three, the excess is 3 and
    // characters 7 to 9 go, so the text that was there before survives. A cursor nearer the start
    // than the excess is bounded to 0. Text set by the view is cut from 40 on, wherever the cursor
    // stands.
    const int from = setByView ? SignatureLimit : qBound(0, cursor - excess, SignatureLimit);
    QString kept = text;
    kept.remove(from, excess);
    // Emits textChanged again, so a slot that calls this method is re-entered; the text then fits
    // and the inner call returns false.
    edit->setPlainText(kept);
    // setPlainText() moves the cursor to the start, so it is put back where the cut was made.
    QTextCursor at = edit->textCursor();
    at.setPosition(qMin(from, kept.size()));
    edit->setTextCursor(at);
    return true;
}

QLabel *ProfileForm::signatureCounter(QTextEdit *edit, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("signatureLeft"));
    label->setTextFormat(Qt::PlainText);
    const auto update = [label, edit] {
        // textChanged can arrive while the text is still over the limit, before limitSignature()
        // cuts it; the count then stays at 0 instead of going negative.
        const int left = qMax(0, SignatureLimit - int(edit->toPlainText().size()));
        label->setText(tr("%n left", "characters the signature may still take", left));
    };
    // The label is the context object, so the connection ends with it and the lambda never writes
    // to a deleted label.
    QObject::connect(edit, &QTextEdit::textChanged, label, update);
    update();
    label->hide();
    return label;
}

ProfileForm::Items ProfileForm::items(const Fields &fields)
{
    Items items{{JobKey, fields.job->text()}, {PhoneKey, fields.phone->text()}, {MobileKey, fields.mobile->text()}};
    const QString birthday = birthdayValue(fields.birth->year(), fields.birth->month(), fields.birth->day());
    // Without a valid date the pair is left out altogether, not sent with an empty value.
    if (!birthday.isEmpty())
        items.append({BirthdayKey, birthday});
    items.append({RoomKey, fields.room->text()});
    // Reverses sexIndex(): index 0 goes out as 1, index 1 as 2.
    items.append({SexKey, QString::number(fields.sex->currentIndex() + 1)});
    items.append({EmailKey, fields.email->text()});
    return items;
}

void ProfileForm::showDetails(const Fields &fields, const PersonData *record)
{
    // The record must not be null. A field missing from the map yields an invalid QVariant, which
    // shows as empty text.
    const QMap<int, QVariant> values = record->getDatas(0xFFFF);
    fields.job->setText(values.value(PersonData::PositionField).toString());
    fields.phone->setText(values.value(PersonData::TelField).toString());
    fields.mobile->setText(values.value(PersonData::MobileField).toString());
    fields.email->setText(values.value(PersonData::EmailField).toString());
    fields.room->setText(values.value(PersonData::AddressField).toString());
    // A value wider than its field shows its start, not its end.
    for (QLineEdit *edit : {fields.job, fields.phone, fields.mobile, fields.email, fields.room})
        edit->setCursorPosition(0);
    const QDate birthday = storedBirthday(values.value(PersonData::BirthdayField));
    if (birthday.isValid())
        fields.birth->setDateText(birthday.year(), birthday.month(), birthday.day());
    else
        fields.birth->setDateText(0, 0, 0);
    fields.sex->setCurrentIndex(sexIndex(values.value(PersonData::SexField)));
}

void ProfileForm::save(CommonSocket &socket, const QString &userId, const Fields &fields)
{
    socket.addCmdOrgSetUserInfo(userId, body(items(fields)));
    socket.addCmdOrgSetUserInfo(userId, body({{NoteKey, fields.signature->toPlainText()}}));
    // Has to come after both changes, so that the profile asked for can reflect them.
    socket.addGetUserInfoPacket(userId);
}

void ProfileForm::changePicture(QWidget *parent, QToolButton *button, const ProfileServices &services,
                                const QString &sendAs, const QString &userId)
{
    const bool allowed = editRights(services.directory) & PictureRight;
    auto *dialog = new ChangeHeadPicDialog(true, sendAs, parent, allowed, services);
    // deleteLater() waits for the event loop, so the dialog is still alive when the accepted
    // handler reads its picture and path.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    DataManager *directory = &services.directory;
    // open() returns at once, so this runs after changePicture() has ended: the ids are captured
    // by copy, and the directory must outlive the dialog. With button as context, nothing is sent
    // once the button is gone.
    QObject::connect(dialog, &QDialog::accepted, button, [dialog, button, directory, sendAs, userId] {
        button->setIcon(dialog->headPixmap());
        directory->socket()->addCmdOrgSetUserInfo(sendAs, body({{PictureKey, dialog->headPath()}}));
        // The record is looked up now, not when the dialog opened, so no record pointer is held
        // while the user chooses.
        directory->keepChosenPicture(directory->findPersonData(userId), dialog->headPath(),
                                     dialog->headPixmap().toImage());
    });
    dialog->open();
}
