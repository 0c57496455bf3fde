/*
 * Keeps what the client knows of one person: the fields of his database row, his avatar and his
 * presence, and passes changes on to the tree nodes that show him. A record starts from its row
 * but only remembers which picture it wants; the first look at the avatar loads it, with a letter
 * standing in until a worker has decoded the file. A counter shared by the methods that change the
 * picture tells a late decode from a current one. Presence is held apart for the desktop and the
 * other terminals and merged when asked for. Less used columns are not held but read from and
 * written to the database by mask.
 */
#include "persondata.h"

#include "avatarpainter.h"
#include "basemodel.h"
#include "datamanager.h"
#include "personnode.h"
#include "Data/Store/personrowstore.h"
#include "picturedecodeservice.h"
#include "picturedecoder.h"

#include <QCache>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QStringList>

#include <memory>

// letterColor() picks an entry by a remainder of five, so the number of colours and that divisor
// must change together.
const QColor AutoColorLost[5] = {
    QColor(QStringLiteral("#42d662")), QColor(QStringLiteral("#5e97f6")),
    QColor(QStringLiteral("#ff943e")), QColor(QStringLiteral("#c5cb63")),
    QColor(QStringLiteral("#f57452")),
};

namespace {

// Sides in logical pixels; each use multiplies them by the device pixel ratio before drawing or
// scaling.
constexpr int smallAvatarBase = 40;
constexpr int bigAvatarBase = 85;

// Ties a mask bit to its column name, so getDatas() and setDatas() can build the name list and its
// matching bits or values in one pass.
struct Column
{
    int bit;
    const char *name;
};

// Columns of getDatas()/setDatas() in the order they are always handled.
constexpr Column dataColumns[] = {
    {PersonData::PositionField, "Position"},
    {PersonData::TelField, "Tel"},
    {PersonData::ShortNumberField, "Short_Number"},
    {PersonData::EmailField, "Email"},
    {PersonData::HeadField, "Head"},
    {PersonData::FullSpellField, "Full_Spell"},
    {PersonData::SimpleSpellField, "Simple_Spell"},
    {PersonData::BirthdayField, "Birthday"},
    {PersonData::SexField, "Sex"},
    {PersonData::AddressField, "Address"},
    {PersonData::MobileField, "Mobile"},
};

// Falls back to 1.0 when no application object exists, so sizes can still be worked out.
qreal devicePixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Letter avatars of one letter, colour and size are the same picture, so
// records share one drawing: a search that lists a hundred people new to it
// draws a few letters, not a hundred, and the avatar painter's icons (kept
// per picture) are shared as well.
struct LetterKey
{
    QString letter;
    QRgb colour;
    int side;
    int radius;
    int pointSize;
    // The letter is drawn in the application's font, which may change.
    QString font;
    bool operator==(const LetterKey &other) const
    {
        return letter == other.letter && colour == other.colour && side == other.side && radius == other.radius
            && pointSize == other.pointSize && font == other.font;
    }
};

// Covers the same fields as operator==, so equal keys hash alike. The shifts keep small sizes in
// separate bits: side 40, radius 4 and point size 28 mix to 40 + 4096 + 29360128.
uint qHash(const LetterKey &key, uint seed)
{
    return ::qHash(key.letter, seed) ^ ::qHash(key.colour, seed)
        ^ ::qHash(key.side ^ (key.radius << 10) ^ (key.pointSize << 20), seed) ^ ::qHash(key.font, seed);
}

// A few hundred small drawings; those records still show stay shared anyway.
constexpr int letterCacheBytes = 4 * 1024 * 1024;

// Guards lookups as well as inserts, since QCache reorders its entries when one is looked up.
QMutex letterMutex;
QCache<LetterKey, QImage> &letterCache()
{
    static QCache<LetterKey, QImage> cache(letterCacheBytes);
    return cache;
}

QImage paintLetterAvatar(int side, int radius, int pointSize, const QString &letter, const QColor &color)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255, 0));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(color);
    painter.drawRoundedRect(QRect(0, 0, side, side), radius, radius, Qt::AbsoluteSize);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // A font refuses a point size of zero or less, hence the floor of 1.
    font.setPointSize(qMax(1, pointSize));
    painter.setFont(font);
    painter.drawText(QRect(1, 1, side - 2, side - 2), Qt::AlignCenter, letter);
    painter.end();
    return image;
}

// The first character, both halves of a surrogate pair included.
QString firstCharacter(const QString &text)
{
    if (text.isEmpty())
        return QString();
    if (text.at(0).isHighSurrogate() && text.size() > 1)
        return text.left(2);
    return text.left(1);
}

} // namespace

// The parent serves as the directory only if it is a DataManager; with any other parent the
// directory is null and the record does without a database.
PersonData::PersonData(const QString &id, QObject *parent)
    : PersonData(id, qobject_cast<DataManager *>(parent), parent)
{
}

PersonData::PersonData(const QString &id, DataManager *directory, QObject *parent)
    : QObject(parent)
    , m_directory(directory)
    , m_id(id)
{
    loadFromDatabase();
    takePresenceCode();
    // Asked for before the record existed: the answer reaches it.
    if (m_directory)
        m_onlineQueued = m_directory->isPresenceAsked(m_id);
}

// For a caller that has already read the row: no query is made here. A null row leaves the name
// empty and the account normal. The object has no parent, so no QObject tree deletes it.
PersonData::PersonData(const QString &id, const PersonRow *row, DataManager *directory)
    : QObject(nullptr)
    , m_directory(directory)
    , m_id(id)
{
    // Until the user list names the account, it counts as a normal one.
    m_accountState = 1;
    if (row)
        applyRow(*row);
    takePresenceCode();
    if (m_directory)
        m_onlineQueued = m_directory->isPresenceAsked(m_id);
}

PersonData::~PersonData() = default;

// Wire values 2 and 4 both become Away, and an unknown number counts as Offline.
PersonData::PersonState PersonData::stateOfWire(int wire)
{
    switch (wire) {
    case 1: return Online;
    case 2: return Away;
    case 3: return Busy;
    case 4: return Away;
    case 5: return DoNotDisturb;
    default: return Offline;
    }
}

// Not an exact inverse of stateOfWire(): a 4 read as Away goes back as 2, and OtherTerminalOnline
// goes out as a plain 1.
int PersonData::wireOf(PersonState state)
{
    switch (state) {
    case Online:
    case OtherTerminalOnline:
        return 1;
    case Away: return 2;
    case Busy: return 3;
    case DoNotDisturb: return 5;
    case Offline: break;
    }
    return 0;
}

void PersonData::loadFromDatabase()
{
    // Until the user list names the account, it counts as a normal one.
    m_accountState = 1;
    PersonRow row;
    if (m_directory && PersonRowStore(*m_directory->userDatabase()).row(m_id, &row))
        applyRow(row);
}

void PersonData::applyRow(const PersonRow &row)
{
    m_name = row.name;
    m_ssid = row.ssid;
    m_note = row.note;
    m_fullSpell = row.fullSpell;
    m_brandid = row.brandid;
    m_accountState = row.accountState;
    // Only the picture's name is kept here; no file is touched until resolveAvatar(), so filling
    // many records from rows stays cheap.
    m_pendingHead = row.head;
    m_avatarPending = true;
}

void PersonData::resolveAvatar() const
{
    if (!m_avatarPending)
        return;
    // Cleared before loading, so a look at the avatar made while loadAvatar() runs does not start
    // it again.
    m_avatarPending = false;
    // Loading the avatar is what the first look at it would have found.
    const_cast<PersonData *>(this)->loadAvatar(m_pendingHead);
}

void PersonData::loadAvatar(const QString &head)
{
    // The letter stands until the stored picture is decoded on a worker.
    setLetterAvatar();
    if (head.isEmpty() || !m_directory)
        return;
    const QString file = avatarFile(head);
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        m_directory->updatePixmap(this, head, false);
        return;
    }
    // The user's own bubbles show the picture from their first paint: the
    // copy the client stored of a chosen picture is small, and decoded at
    // once; a larger one goes to the workers like any other.
    constexpr qint64 OwnPicturePixels = 512 * 512;
    if (m_id == m_directory->ownUserId()) {
        const QImage own = PictureDecoder::read(file, PictureDecoder::avatarBounds(), OwnPicturePixels);
        if (!own.isNull()) {
            setImage(own);
            return;
        }
    }
    // Each load takes a new number, and setImage() and deferAvatar() raise it too. If this load is
    // 5 and a picture set meanwhile makes it 6, the answer for 5 is dropped.
    const quint64 turn = ++m_avatarTurn;
    m_directory->pictures().decodeFile(
        file, PictureDecoder::avatarBounds(), this,
        [this, head, turn](const QImage &picture) {
            // A picture set meanwhile is the newer one.
            if (turn != m_avatarTurn)
                return;
            // A file that is there but cannot be decoded takes the same path as a missing one.
            if (picture.isNull()) {
                m_directory->updatePixmap(this, head, false);
                return;
            }
            // The views may have painted the letter by now, so they have to be told to paint
            // again.
            setImage(picture);
            updateData({Qt::DecorationRole});
        },
        FieldBounds::AvatarPixels);
}

void PersonData::takePresenceCode()
{
    int code = 0;
    if (!m_directory || !m_directory->takePresenceCode(m_id, &code))
        return;
    // One wire state a digit: desktop in the tens, the other terminals in the units.
    m_otherState = stateOfWire(code % 10);
    // A code of 31 gives a Busy desktop and Online elsewhere; a code of 4 gives an Offline desktop
    // and Away elsewhere, which state() reports as OtherTerminalOnline.
    m_desktopState = stateOfWire(code / 10);
}

QString PersonData::avatarFile(const QString &head) const
{
    return m_directory ? DataManager::cacheFilePath(m_directory->avatarPath(), head) : QString();
}

void PersonData::setName(const QString &name)
{
    m_name = name;
    // The pending avatar takes the name when it is drawn.
    if (m_avatarPending)
        return;
    if (m_image.isNull() && !m_letterPending)
        setLetterAvatar();
}

// Paints nothing: image() draws the letter when first asked, so a record nobody shows costs no
// drawing. The avatar counter is left alone, so a decode under way may still replace the letter.
void PersonData::setLetterAvatar()
{
    m_letterAvatar = true;
    m_letterPending = true;
    m_pendingLetter = firstCharacter(m_name);
    m_image = QImage();
}

bool PersonData::isLetterAvatar() const
{
    // Loading decides whether a letter or a picture stands, so the flag means nothing before it.
    resolveAvatar();
    return m_letterAvatar;
}

// At a pixel ratio of 1.5 the letter gets side 60, radius 6 and point size 42. The reference is to
// the member itself, which later avatar changes overwrite.
const QImage &PersonData::image() const
{
    resolveAvatar();
    if (m_letterPending) {
        m_letterPending = false;
        const int side = int(smallAvatarBase * devicePixelRatio());
        m_image = drawLetterAvatar(side, side / 10, int(28 * devicePixelRatio()), m_pendingLetter);
    }
    return m_image;
}

QImage PersonData::drawLetterAvatar(int side, int radius, int pointSize, const QString &letter) const
{
    const QColor color = letterColor(m_id);
    LetterKey key{letter, color.rgba(), side, radius, pointSize, QGuiApplication::font().key()};
    {
        // The drawing is copied out while the lock is held, as another thread's insert could evict
        // and delete the cached one afterwards.
        QMutexLocker lock(&letterMutex);
        if (const QImage *drawn = letterCache().object(key))
            return *drawn;
    }
    // Painted outside the lock so other threads need not wait; two may paint the same letter, and
    // the later insert simply replaces the earlier.
    const QImage image = paintLetterAvatar(side, radius, pointSize, letter, color);
    const int bytes = int(image.sizeInBytes());
    QMutexLocker lock(&letterMutex);
    // The cache owns the new image and counts its bytes as cost: a 40 by 40 letter takes 6400, so
    // about 655 fit.
    letterCache().insert(std::move(key), new QImage(image), bytes);
    return image;
}

// An id of 12 gives entry 2; -7 has remainder -2 and gives entry 3. An id that is not a number
// gets entry 0.
QColor PersonData::letterColor(const QString &id)
{
    bool ok = false;
    qlonglong number = id.toLongLong(&ok);
    if (!ok)
        number = 0;
    // A negative id still lands on one of the five colours.
    const int entry = int(((number % 5) + 5) % 5);
    return AutoColorLost[entry];
}

void PersonData::setImage(const QImage &image)
{
    // Makes any decode still under way out of date, even when the new image is null.
    ++m_avatarTurn;
    m_avatarPending = false;
    m_letterAvatar = false;
    m_letterPending = false;
    if (image.isNull()) {
        m_image = QImage();
        return;
    }
    // Never enlarges: at ratio 2 a 50 by 30 picture gets side 50, not 80, and is stretched to a
    // square with corners of radius 5.
    const int side = qMin(int(smallAvatarBase * devicePixelRatio()),
                          qMax(image.width(), image.height()));
    const QImage scaled = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_image = AvatarPainter::toRounded(scaled, scaled.width() / 10, scaled.height() / 10);
}

// Drops the current picture and leaves the named one to be loaded at the next look; decodes
// already started no longer count.
void PersonData::deferAvatar(const QString &head)
{
    ++m_avatarTurn;
    m_image = QImage();
    m_letterAvatar = false;
    m_letterPending = false;
    m_pendingHead = head;
    m_avatarPending = true;
}

// A letter is drawn afresh at the large size, but a picture comes back at its small size;
// requestBigImage() decodes the larger one from the file.
QImage PersonData::getBigImage() const
{
    const int side = int(bigAvatarBase * devicePixelRatio());
    if (isLetterAvatar())
        return drawLetterAvatar(side, side / 15, int(42 * devicePixelRatio()), firstCharacter(m_name));
    return image().copy();
}

// done is called only with a decoded picture: with no directory, no stored head or a failed decode
// it is not called at all.
void PersonData::requestBigImage(QObject *context, std::function<void(const QImage &)> done) const
{
    const QString head = getDatas(HeadField).value(HeadField).toString();
    const QString file = head.isEmpty() ? QString() : avatarFile(head);
    if (file.isEmpty() || !m_directory)
        return;
    // The server's picture may be large: never decoded on the window's thread.
    const int side = int(bigAvatarBase * devicePixelRatio());
    m_directory->pictures().decodeFile(
        file, QSize(side, side), context,
        [side, done = std::move(done)](const QImage &picture) {
            if (picture.isNull())
                return;
            const int v = qMin(side, qMax(picture.width(), picture.height()));
            done(picture.scaled(v, v, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        },
        FieldBounds::AvatarPixels);
}

// The desktop's state wins. With the desktop offline, any state elsewhere, Busy included, shows
// only as OtherTerminalOnline.
PersonData::PersonState PersonData::state() const
{
    if (m_desktopState != Offline)
        return m_desktopState;
    return m_otherState == Offline ? Offline : OtherTerminalOnline;
}

void PersonData::updateState(PersonData::PersonState state, int terminal)
{
    const bool desktop = isDesktopTerminal(terminal);
    const bool other = isOtherTerminal(terminal);
    if (!desktop && !other)
        return;
    const PersonState before = this->state();
    if (desktop)
        m_desktopState = state;
    else
        m_otherState = state;
    const PersonState after = this->state();
    if (after != before) {
        // The loop runs over a copy, so a node attached or detached during a call does not disturb
        // it.
        const QList<PersonNode *> nodes = m_nodes;
        for (PersonNode *node : nodes)
            node->updateState(before, after);
    }
    // Sent even if the merged state stayed the same, as when a phone goes Away while the desktop
    // is Online; the nodes hear only of merged changes.
    emit onLineChange();
}

void PersonData::clearState()
{
    m_onlineQueued = false;
    const PersonState before = state();
    m_desktopState = Offline;
    m_otherState = Offline;
    emit onLineChange();
    // Someone already offline looks the same as before, so the models need no update.
    if (before == Offline)
        return;
    const QList<PersonNode *> nodes = m_nodes;
    for (PersonNode *node : nodes) {
        if (node->model())
            node->model()->updateState(node);
    }
}

void PersonData::updateData(const QVector<int> &roles)
{
    const QList<PersonNode *> nodes = m_nodes;
    for (PersonNode *node : nodes) {
        if (node->model())
            node->model()->updateData(node, roles);
    }
    emit dataChanged(roles);
}

// A person may have several nodes; the first one in this model is taken, and an invalid index is
// returned when there is none.
QModelIndex PersonData::findIndexInModel(BaseModel *model) const
{
    for (PersonNode *node : m_nodes) {
        if (node->model() == model)
            return model->getIndexByNode(node);
    }
    return QModelIndex();
}

QMap<int, QVariant> PersonData::getDatas(int mask) const
{
    QMap<int, QVariant> result;
    if (!m_directory)
        return result;
    QStringList columns;
    QVector<int> bits;
    for (const Column &column : dataColumns) {
        if (mask & column.bit) {
            columns.append(QLatin1String(column.name));
            bits.append(column.bit);
        }
    }
    const QVariantList values = PersonRowStore(*m_directory->userDatabase()).columns(m_id, columns);
    // Bounded by the values that came back, so a lookup that returns none gives an empty map.
    for (int i = 0; i < values.size(); ++i)
        result.insert(bits.at(i), values.at(i));
    return result;
}

void PersonData::setDatas(int mask, const QMap<int, QString> &values)
{
    if (!m_directory)
        return;
    QStringList columns;
    QStringList bound;
    for (const Column &column : dataColumns) {
        if (mask & column.bit) {
            columns.append(QLatin1String(column.name));
            // A column in the mask but absent from values is still written, with a null string.
            bound.append(values.value(column.bit));
        }
    }
    PersonRowStore(*m_directory->userDatabase()).setColumns(m_id, columns, bound);
}

// The update loops use these pointers directly, so a node must be detached before it is destroyed.
void PersonData::attachNode(PersonNode *node)
{
    m_nodes.append(node);
}

void PersonData::detachNode(PersonNode *node)
{
    // Removes one entry only, so a node attached twice has to be detached twice; an unknown node
    // changes nothing.
    m_nodes.removeOne(node);
}
