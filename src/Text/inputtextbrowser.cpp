/*
 * An editable message box that turns typed, pasted and dropped content into an outgoing message. A
 * picture sits in the document under a name, and the same name keys its decoded original, its
 * temporary file and its upload; emptying the document clears all three maps. Typing feeds
 * scanMention, which drives the completer, and a chosen entry becomes a single object character.
 * At the end draft walks the blocks and splits them into body pieces and pictures: takeMessage
 * passes these on while uploads may still run, and toVmfBody encodes at once what is not ready.
 */
#include "inputtextbrowser.h"

#include "Text/pictureuploadbytes.h"
#include "Text/vmfbody.h"
#include "Data/appsettings.h"
#include "Data/datamanager.h"
#include "Data/rolerules.h"
#include "Data/picturedecoder.h"
#include "Data/picturedecodeservice.h"
#include "Text/attextobject.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMovie>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Any of these ends the search back for '@' in scanMention: after "@ann " the space is met first
// and the list closes.
const QString stopCharacters = QStringLiteral(" ~!#$%^&*()_+{}|:\"<>?,./;'[]\\-=");

bool isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A resource that gives no usable image is tried as a pixmap; a name with neither yields a null
// image.
QImage documentImage(QTextDocument *document, const QString &name)
{
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.canConvert<QImage>()) {
        const QImage image = resource.value<QImage>();
        if (!image.isNull())
            return image;
    }
    if (resource.canConvert<QPixmap>())
        return resource.value<QPixmap>().toImage();
    return QImage();
}

// An animated GIF goes as its file's bytes; every other picture as PNG.
bool isAnimationName(const QString &name)
{
    return name.endsWith(QLatin1String(".gif")) || name.endsWith(QLatin1String(".GIF"));
}

} // namespace

InPutTextBrowser::InPutTextBrowser(PictureDecodeService &pictures, QWidget *parent, const MessageViewContext &context)
    : GIFTextBrowser(pictures, parent, context)
{
    setObjectName(QStringLiteral("InPutTextBrowser"));
    setReadOnly(false);
    document()->setUndoRedoEnabled(true);
    setWordWrapMode(QTextOption::WrapAnywhere);
    // Tab leaves the box, so the keyboard reaches Send and the tool bar.
    setTabChangesFocus(true);
    setupTextObject();

    applySettings();

    // In an empty box no name refers to a picture any more. Dropping the shared pointers also
    // deletes a temporary file once nobody else holds it.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (document()->isEmpty()) {
            m_originals.clear();
            m_encodedOriginals.clear();
            m_uploads.clear();
        }
    });
    // A picture moved within the box is removed and inserted in one turn:
    // looked for once the turn is over.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int) {
        // An edit that removes nothing cannot take a picture out, and the flag folds several
        // removals of one turn into a single sweep.
        if (removed <= 0 || m_uploads.isEmpty() || m_uploadSweepQueued)
            return;
        m_uploadSweepQueued = true;
        QTimer::singleShot(0, this, &InPutTextBrowser::dropRemovedUploads);
    });

    // Lets the layout size and draw the characters that mentionFormat marks with this object type.
    m_atObject = new AtTextObject(this);
    document()->documentLayout()->registerHandler(MentionObject, m_atObject);
}

// The old settings are disconnected before the context is replaced, since applySettings connects
// again. Otherwise the former settings would go on changing the font, and the same settings set
// twice would report each change twice.
void InPutTextBrowser::setContext(const MessageViewContext &context)
{
    if (m_context.settings)
        m_context.settings->disconnect(this);
    m_context = context;
    applySettings();
}

// Without settings the font members keep their values, and the style is still built from them.
void InPutTextBrowser::applySettings()
{
    if (AppSettings *settings = m_context.settings) {
        settings->getTextInfo(m_fontFamily, m_fontSize);
        connect(settings, &AppSettings::fontSettingChanged, this, &InPutTextBrowser::onFontSettingChange);
    }
    applyStyle();
}

void InPutTextBrowser::applyStyle()
{
    // The box's one rule holds its look and the chat font together: a rule
    // set apart from it would drop the font.
    setStyleSheet(QStringLiteral("InPutTextBrowser{background-color:#FFFFFF;padding:0px;font: %1pt \"%2\"}")
                      .arg(m_fontSize)
                      .arg(m_fontFamily));
}

InPutTextBrowser::~InPutTextBrowser()
{
    // The document outlives this part of the object and still reports edits.
    document()->disconnect(this);
}

void InPutTextBrowser::onFontSettingChange(const QString &family, int size)
{
    m_fontFamily = family;
    m_fontSize = size;
    applyStyle();
}

// Null is accepted and leaves the box without completion. setWidget ties the completer to this
// box; if it is later given to another, the widget() checks in insertCompletion and insertAt keep
// this one from inserting.
void InPutTextBrowser::setCompleter(QCompleter *completer)
{
    if (m_completer)
        m_completer->disconnect(this);
    m_completer = completer;
    if (!completer)
        return;
    completer->setWidget(this);
    // Together with the case setting below, "an" finds "Joanna" as well as "Andrew".
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    connect(completer, QOverload<const QModelIndex &>::of(&QCompleter::activated), this,
            &InPutTextBrowser::insertCompletion);
}

// The whole mention lives in the character format: the anchor name holds '@' and the shown name,
// the href holds the user id. draft reads both back, so a change here has to be matched there.
QTextCharFormat InPutTextBrowser::mentionFormat(const QString &name, const QString &userId) const
{
    QTextCharFormat format;
    format.setFont(font());
    format.setAnchorNames({QStringLiteral("@") + name});
    format.setAnchorHref(userId);
    format.setObjectType(MentionObject);
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    return format;
}

void InPutTextBrowser::insertMention(QTextCursor &cursor, const QTextCharFormat &format)
{
    // Taken before the insertion, after which the cursor reports the mention's own format.
    const QTextCharFormat before = cursor.charFormat();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    // What is typed next is text again, not part of the mention.
    QTextCharFormat plain = before;
    // Right behind another mention, the format saved above is itself a mention's, so the object
    // type and both anchors are cleared in any case.
    plain.setObjectType(QTextFormat::NoObject);
    plain.clearProperty(QTextFormat::AnchorName);
    plain.clearProperty(QTextFormat::AnchorHref);
    cursor.setCharFormat(plain);
    // The cursor is a copy of the box's own; the plain format reaches the next typed text only
    // once it is set back.
    setTextCursor(cursor);
}

void InPutTextBrowser::insertCompletion(const QModelIndex &index)
{
    if (!m_completer || m_completer->widget() != this)
        return;
    // The '@' is counted too: for "@an" the prefix has 2 characters and 3 are taken out. This
    // relies on scanMention having set the prefix from the text just before the caret.
    const int typed = m_completer->completionPrefix().length() + 1;
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, typed);
    cursor.removeSelectedText();
    insertMention(cursor, mentionFormat(index.data(Qt::DisplayRole).toString(),
                                        index.data(UserIdRole).toString()));
}

// Puts a mention at the caret with nothing typed to remove first; a selection is replaced by it.
void InPutTextBrowser::insertAt(const QString &userId, const QString &name)
{
    if (!m_completer || m_completer->widget() != this)
        return;
    QTextCursor cursor = textCursor();
    insertMention(cursor, mentionFormat(name, userId));
}

void InPutTextBrowser::keyPressEvent(QKeyEvent *event)
{
    if (m_completer && m_completer->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An ignored key goes back to the completer, which picks an entry or closes the list.
            // Handled here, Enter would send the message while a name is being chosen.
            event->ignore();
            return;
        default:
            break;
        }
    }
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Tab leaves the box as Tab does.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        event->accept();
        return;
    }
    if (isReturn(event)) {
        // The keypad's Enter carries the keypad modifier; it is the same key.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        // Ctrl+Enter alone breaks the line. Enter with other modifiers, such as Shift, sends like
        // a plain one, and in an empty box the key is swallowed.
        if (modifiers == Qt::ControlModifier) {
            textCursor().insertBlock();
        } else if (!document()->isEmpty()) {
            emit onKeyEnterClicked();
        }
        event->accept();
        return;
    }
    GIFTextBrowser::keyPressEvent(event);
    // Only after the base class has changed the text can the scan see the new character and caret.
    if (event->isAccepted() && m_completer)
        scanMention();
}

// Text from an input method comes without a usual key press, so a commit is scanned like typing.
// During composition the text is not yet part of the document, and the list is hidden.
void InPutTextBrowser::inputMethodEvent(QInputMethodEvent *event)
{
    GIFTextBrowser::inputMethodEvent(event);
    if (!m_completer)
        return;
    if (!event->commitString().isEmpty())
        scanMention();
    else
        m_completer->popup()->hide();
}

// Looks back from the caret for '@' within one text fragment and opens the list for what follows
// it. The callers check m_completer first, as it is used here without a test.
void InPutTextBrowser::scanMention()
{
    QAbstractItemView *popup = m_completer->popup();
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int offset = cursor.position() - block.position();

    QString fragmentText;
    int fragmentStart = -1;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = fragment.position() - block.position();
        // Picks the fragment that ends at or contains the character left of the caret: with
        // fragments 0 to 5 and 5 to 8, offset 5 belongs to the first. At offset 0 none fits and
        // the list is hidden.
        if (start < offset && offset <= start + fragment.length()) {
            fragmentText = fragment.text();
            fragmentStart = start;
            break;
        }
    }
    if (fragmentStart < 0) {
        popup->hide();
        return;
    }
    QString prefix;
    // Kept apart from the prefix, because a bare '@' is a match with an empty prefix.
    bool found = false;
    // In "hi @an" with the caret at 6, i runs through 5 and 4 and meets '@' at 3; the prefix is
    // then the 2 characters from 4, "an".
    for (int i = offset - fragmentStart - 1; i >= 0; --i) {
        const QChar c = fragmentText.at(i);
        if (c == QLatin1Char('@')) {
            prefix = fragmentText.mid(i + 1, offset - fragmentStart - 1 - i);
            found = true;
            break;
        }
        if (stopCharacters.contains(c))
            break;
    }
    if (!found) {
        popup->hide();
        return;
    }
    // With an unchanged prefix the row the user has moved to stays current. A new prefix filters
    // the list afresh, so the first row is made current and Enter has something to pick.
    if (prefix == m_completer->completionPrefix()) {
        if (!popup->currentIndex().isValid())
            popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    } else {
        m_completer->setCompletionPrefix(prefix);
        popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    }
    QRect rect = cursorRect();
    // The popup takes its width from this rectangle, and the caret's own would be far too narrow
    // for the names.
    rect.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    m_completer->complete(rect);
}

// Opens a picture in the viewer with the best copy at hand: the kept original, or else the copy
// the document shows, plus the temporary file's path if the picture was pasted as encoded bytes.
void InPutTextBrowser::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QTextCursor cursor = cursorForPosition(event->pos());
    const QTextCharFormat format = cursor.charFormat();
    const QString name = format.stringProperty(QTextFormat::ImageName);
    if (format.objectType() == QTextFormat::ImageObject && !name.isEmpty()) {
        const std::shared_ptr<QTemporaryFile> encoded = m_encodedOriginals.value(name);
        if (m_context.windows.showPicture)
            m_context.windows.showPicture({m_originals.value(name, documentImage(document(), name)), name,
                                           encoded ? encoded->fileName() : QString()},
                                          this, PicturePager());
        // The click is used up even when no viewer is set.
        return;
    }
    GIFTextBrowser::mouseDoubleClickEvent(event);
}

void InPutTextBrowser::warn(const QString &text)
{
    if (m_context.windows.warn)
        m_context.windows.warn(this, text);
}

// Without a directory there are no rules to ask, and sending is allowed.
bool InPutTextBrowser::mayUpload()
{
    const DataManager *data = m_context.directory;
    if (data && data->roleRules().fileSendDisabled) {
        warn(tr("File upload is disabled!"));
        return false;
    }
    return true;
}

// A limit of "-1" means none, which is also the case without a directory. Otherwise it counts
// megabytes, and a file of exactly the limit still passes: "5" allows 5242880 bytes.
bool InPutTextBrowser::withinLimit(const QString &path)
{
    const DataManager *data = m_context.directory;
    const QString limit = data ? data->roleRules().attachSizeLimit : QStringLiteral("-1");
    if (limit == QLatin1String("-1"))
        return true;
    const qint64 megabytes = limit.toLongLong(); // not a number reads as 0
    const QFileInfo info(path);
    // A folder's own size says nothing about its contents, so its files are added up.
    const qint64 size = info.isDir() ? dirFileSize(path) : info.size();
    if (size > megabytes * 1048576) {
        warn(tr("File can not send becauseof size!"));
        return false;
    }
    return true;
}

void InPutTextBrowser::insertScaledImage(QTextCursor &cursor, const QImage &image, int maxWidth,
                                         int maxHeight, QString name)
{
    if (image.isNull())
        return;
    // A name that is a file on disk can be read again through pictureSource. Any other picture has
    // its original kept here, and this has to happen before startUpload, which takes it from
    // m_originals.
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        if (name.isEmpty())
            name = freshPictureName();
        m_originals.insert(name, image);
    }
    GIFTextBrowser::insertScaledImage(cursor, image, maxWidth, maxHeight, name);
    startUpload(name);
}

// The stamp alone is not unique, as two pictures can arrive within one millisecond: the second
// gets "_1" appended, the third "_2". Both maps are searched because they share the names.
QString InPutTextBrowser::freshPictureName() const
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    QString name = stamp;
    for (int n = 1; m_originals.contains(name) || m_encodedOriginals.contains(name); ++n)
        name = QStringLiteral("%1_%2").arg(stamp).arg(n);
    return name;
}

// Inserts a grey placeholder at the final size and lets a worker fill it in later. Returns false
// with the document untouched if decodeSize gives no size or the temporary file cannot be written
// in full.
bool InPutTextBrowser::insertEncodedPicture(QTextCursor &cursor, const QByteArray &bytes, int maxWidth,
                                            int maxHeight)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize bounds = decodeBounds(maxWidth, maxHeight);
    const QSize pixels = PictureDecoder::decodeSize(reader, bounds);
    if (pixels.isEmpty())
        return false;
    // Only a few bytes, however many pixels they hold: a file, so the
    // viewer and the send read the original on their own.
    auto original = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/velmor-paste-XXXXXX"));
    if (!original->open() || original->write(bytes) != bytes.size() || !original->flush())
        return false;
    // Closing leaves the file on disk under its name; it goes with the last shared pointer to it.
    original->close();
    const QString name = freshPictureName();
    // Has to precede startUpload, which finds the file through this map, and the decode, whose
    // callback takes a missing entry for a picture that has gone.
    m_encodedOriginals.insert(name, original);
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Device pixels are turned into layout units before the limits apply: 800x600 pixels at a
    // ratio of 2 are offered as 400x300.
    const QSize shown = scaledSize(QSize(qRound(pixels.width() / ratio), qRound(pixels.height() / ratio)), maxWidth,
                                   maxHeight);
    QImage waiting(pixels, QImage::Format_RGB32);
    waiting.fill(QColor(0xf0, 0xf0, 0xf0));
    document()->addResource(QTextDocument::ImageResource, QUrl(name), waiting);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    cursor.insertImage(format);
    startUpload(name);
    PictureDecodeService::Options own;
    own.lane = PictureDecodeService::Lane::Own;
    pictureDecoder().decodeFile(
        original->fileName(), bounds, this,
        [this, name](const QImage &image) {
            // Sent or cleared meanwhile; one that does not decode keeps its
            // placeholder.
            if (!m_encodedOriginals.contains(name) || image.isNull())
                return;
            document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
            // The format fixes width and height, so swapping the image moves nothing and a repaint
            // is enough.
            viewport()->update();
        },
        own);
    return true;
}

// Data without URLs is taken as a picture if it has one and otherwise left to the base class. With
// URLs each is judged alone: a local animation or picture goes into the text, and another local
// file is reported through onSendFile.
void InPutTextBrowser::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasUrls()) {
        if (source->hasImage()) {
            QTextCursor cursor = textCursor();
            const QByteArray bytes = encodedImage(source);
            // There are three outcomes: readable bytes are inserted from those bytes, image/
            // formats of which none can be read insert nothing, and only data without any image/
            // format goes through imageData.
            if (!bytes.isEmpty())
                insertEncodedPicture(cursor, bytes, PastePictureWidth, PastePictureHeight);
            else if (!hasEncodedImage(source))
                insertScaledImage(cursor, qvariant_cast<QImage>(source->imageData()), PastePictureWidth,
                                  PastePictureHeight, QString());
            setTextCursor(cursor);
            return;
        }
        GIFTextBrowser::insertFromMimeData(source);
        return;
    }
    const QList<QUrl> urls = source->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) {
            GIFTextBrowser::insertFromMimeData(source);
            continue;
        }
        const QString path = url.toLocalFile();
        QImageReader reader(path);
        if (!path.isEmpty() && !QFileInfo(path).isDir() && reader.canRead()) {
            QTextCursor cursor = textCursor();
            // Asked before the still-picture path, which would otherwise take an animation as a
            // single picture.
            if (PictureDecoder::playable(reader)) {
                insertGif(cursor, path, path);
                startUpload(path);
                setTextCursor(cursor);
                continue;
            }
            // A picture too large to decode goes as a file instead; the
            // others are decoded by a worker at the size shown.
            if (!PictureDecoder::decodeSize(reader, decodeBounds(ViewPictureWidth, ViewPictureHeight)).isEmpty()) {
                insertPictureFile(cursor, path, path, ViewPictureWidth, ViewPictureHeight);
                startUpload(path);
                setTextCursor(cursor);
                continue;
            }
        }
        // Reached by folders, by files that are not readable pictures and by pictures without a
        // decode size. A refusal ends the whole paste, so the user sees one warning rather than
        // one for each remaining file.
        if (!mayUpload())
            return;
        if (path.isEmpty())
            continue;
        if (!withinLimit(path))
            return;
        emit onSendFile(path);
    }
}

void InPutTextBrowser::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Unlike pasted files, dropped ones are not put into the text: each is reported through
// onSendFile, pictures too. The first one over the limit stops the rest, while those before it
// have already been reported.
void InPutTextBrowser::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!data->hasFormat(QStringLiteral("text/uri-list")))
        return;
    if (!mayUpload())
        return;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            const QString path = url.toLocalFile();
            if (!withinLimit(path))
                return;
            emit onSendFile(path);
        }
        event->acceptProposedAction();
    }
}

// Adds up file sizes in bytes through all levels below the folder, calling itself for each
// subfolder.
qint64 InPutTextBrowser::dirFileSize(const QString &path)
{
    const QDir dir(path);
    qint64 size = 0;
    const QFileInfoList files = dir.entryInfoList(QDir::Files);
    for (const QFileInfo &file : files)
        size += file.size();
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        // A link can point back to a folder above it, and following it would never end.
        if (folder.isSymLink())
            continue;
        size += dirFileSize(path + QDir::separator() + folder.fileName());
    }
    return size;
}

bool InPutTextBrowser::hasEncodedImage(const QMimeData *source)
{
    const QStringList formats = source->formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString &format) { return format.startsWith(QLatin1String("image/")); });
}

// Returns the first image/ format, in the source's order, that a reader recognises. canRead checks
// this without decoding the picture; empty bytes mean that none was recognised.
QByteArray InPutTextBrowser::encodedImage(const QMimeData *source)
{
    for (const QString &format : source->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        QByteArray bytes = source->data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (QImageReader(&buffer).canRead())
            return bytes;
    }
    return QByteArray();
}

// Where the original can be read from: its temporary file, or the name itself if that is a file.
// Empty for a picture held only in memory, whose pixels are in m_originals.
QString InPutTextBrowser::pictureSource(const QString &name) const
{
    const auto encoded = m_encodedOriginals.constFind(name);
    if (encoded != m_encodedOriginals.constEnd())
        return (*encoded)->fileName();
    return QFileInfo(name).isFile() ? name : QString();
}

// Gives the one upload of a name and makes it on the first call, so a file pasted twice shares its
// bytes. Any original or temporary file has to be stored under the name beforehand.
std::shared_ptr<PictureUploadBytes> InPutTextBrowser::startUpload(const QString &name)
{
    // Has to come before m_uploads[name], which would leave a null entry behind; uploadsReady uses
    // the entries without a null check.
    if (isAnimationName(name))
        return nullptr;
    std::shared_ptr<PictureUploadBytes> &upload = m_uploads[name];
    if (!upload) {
        // Only the copy the box shows is left of a picture that does not read.
        const QPointer<QTextDocument> shown(document());
        // Looks the image up only when called, so it gets whatever copy the document holds at that
        // time, and a null image if the document is gone.
        const auto fallback = [shown, name] { return shown ? documentImage(shown, name) : QImage(); };
        upload = std::make_shared<PictureUploadBytes>(pictureDecoder(), m_originals.value(name), pictureSource(name),
                                                      fallback);
    }
    return upload;
}

// True when there are no uploads. An animated GIF never has an entry and so never holds this back.
bool InPutTextBrowser::uploadsReady() const
{
    return std::all_of(m_uploads.begin(), m_uploads.end(),
                       [](const std::shared_ptr<PictureUploadBytes> &upload) { return upload->isReady(); });
}

// Collects the picture names still in the document and drops the uploads of the others. A picture
// brought back by undo gets a new upload when the message is taken.
void InPutTextBrowser::dropRemovedUploads()
{
    // Reset first, so that a later removal can queue the next sweep.
    m_uploadSweepQueued = false;
    QSet<QString> names;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names.insert(format.toImageFormat().name());
        }
    }
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        if (names.contains(it.key()))
            ++it;
        else
            it = m_uploads.erase(it);
    }
}

// Describes one picture for sending under a fresh file id. An animated GIF carries its bytes at
// once; another picture carries an upload, which may be null when startUploads is false.
OutgoingMessage::Picture InPutTextBrowser::outgoingPicture(const QString &name, bool startUploads)
{
    OutgoingMessage::Picture picture;
    ImageInfo &info = picture.info;
    info.fileId = newMessageFileId();
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    // Only the extension survives: "cat.png" gives the id followed by ".png". The cut at '/' above
    // keeps a dot in a folder name from counting, and a generated name has no dot and gets no
    // extension.
    info.fileName = info.fileId + (dot >= 0 ? last.mid(dot) : QString());

    if (isAnimationName(name)) {
        // Named by its file, whether it still waits or plays.
        info.localPath = name;
        QFile file(info.localPath);
        if (QImageReader(info.localPath).supportsAnimation() && file.open(QIODevice::ReadOnly))
            info.data = file.readAll();
        return picture;
    }

    if (QFileInfo(name).isFile()) {
        info.localPath = name;
    } else {
        AppSettings *settings = m_context.settings;
        // A picture with no file of its own gets a path in the download folder, and writeLocal
        // tells that its bytes still have to be written there.
        const QString folder = settings ? settings->downloadPath() : QDir::tempPath();
        info.localPath = folder + QLatin1Char('/') + info.fileName;
        picture.writeLocal = true;
    }
    picture.upload = startUploads ? startUpload(name) : m_uploads.value(name);
    // The upload can be used without a null check, since the names for which startUpload returns
    // null have left above.
    if (startUploads && !picture.upload->isReady()) {
        // The box is cleared at Send: its copy is kept while the bytes are made.
        const QImage shown = documentImage(document(), name);
        picture.upload->setFallback([shown] { return shown; });
    }
    return picture;
}

// Walks the document once, in order. The result has one piece more than it has pictures: piece i
// stands before picture i, and names runs parallel to pictures. Text, a picture and more text give
// two pieces and one picture.
InPutTextBrowser::Draft InPutTextBrowser::draft(bool startUploads)
{
    Draft draft;
    const EmoticonMap *emoticons = emoticonMap();
    // Two stages of the current piece: pending is plain text not yet wrapped, children the
    // elements already written since the last picture.
    QString children;
    QString pending;
    QString &subject = draft.subject;
    // The subject is a one-line preview: a line break reads as one space
    // there, so "Line one" and "Line two" do not run together.
    bool subjectBreak = false;
    // A break before any subject text is not remembered, so the subject never starts with a space
    // from one.
    const auto breakSubject = [&] { subjectBreak = !subject.isEmpty(); };
    const auto addSubject = [&](const QString &part) {
        if (subjectBreak && !subject.endsWith(QLatin1Char(' ')) && !part.startsWith(QLatin1Char(' ')))
            subject += QLatin1Char(' ');
        subjectBreak = false;
        subject += part;
    };
    const auto flush = [&] {
        if (!pending.isEmpty()) {
            children += VmfBody::textElement(pending);
            pending.clear();
        }
    };

    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // A block adds its line break in front of itself, and only when something came before, so
        // empty lines at the start leave no trace.
        if (!pending.isEmpty() || !children.isEmpty() || !draft.pieces.isEmpty()) {
            pending += QLatin1Char('\n');
            breakSubject();
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const int type = format.objectType();
            const QString text = fragment.text();
            // Equal neighbouring objects share one fragment: each mark is one object.
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                const bool object = c == QChar::ObjectReplacementCharacter
                    && (type == PictureObject || type == AnimationObject || type == MentionObject);
                if (!object) {
                    // A line break within a block is stored as a line separator and goes out as
                    // '\n', like the break between blocks.
                    const QChar plain = c == QChar::LineSeparator ? QChar(QLatin1Char('\n')) : c;
                    pending += plain;
                    if (plain != QLatin1Char('\n'))
                        addSubject(QString(plain));
                    else
                        breakSubject();
                    continue;
                }
                const QString name = format.stringProperty(QTextFormat::ImageName);
                // An emoticon goes out as its name within the running text, so nothing is flushed;
                // the subject shows a word in its place.
                if (type == AnimationObject && emoticons && emoticons->contains(name)) {
                    addSubject(VmfBody::faceWord());
                    pending += name;
                    continue;
                }
                // The text collected so far has to be written before the object, or the two would
                // change places.
                flush();
                if (type == MentionObject) {
                    const QString shown = format.anchorNames().value(0);
                    addSubject(shown);
                    children += VmfBody::mentionElement(format.anchorHref(), shown.mid(1));
                    continue;
                }
                // Closes the piece even if it is empty. Two pictures side by side thus have an
                // empty piece between them, and the count of pieces stays right.
                draft.pieces.append(children);
                children.clear();
                draft.pictures.append(outgoingPicture(name, startUploads));
                draft.names.append(name);
                addSubject(VmfBody::pictureWord());
            }
        }
    }
    flush();
    // Added without a picture after it, even when empty: this is the one extra piece.
    draft.pieces.append(children);
    subject = VmfBody::cutSubject(subject);
    return draft;
}

// Gives the finished body in one call, without waiting for uploads: bytes that are ready are used,
// and others are encoded here before it returns. The body and subject are overwritten, while the
// pictures are appended to what the list holds.
void InPutTextBrowser::toVmfBody(QString &vmfBody, QString &subject, QList<ImageInfo> &images)
{
    const Draft made = draft(false);
    QList<ImageInfo> infos;
    for (int i = 0; i < made.pictures.size(); ++i) {
        const OutgoingMessage::Picture &picture = made.pictures.at(i);
        ImageInfo info = picture.info;
        const QString &name = made.names.at(i);
        if (!isAnimationName(name)) {
            if (picture.upload && picture.upload->isReady()) {
                info.data = picture.upload->bytes();
            } else {
                const auto fallback = [this, &name] { return documentImage(document(), name); };
                info.data = PictureUploadBytes::encodeNow(m_originals.value(name), pictureSource(name), fallback);
            }
        }
        if (picture.writeLocal && !info.data.isEmpty()) {
            QFile file(info.localPath);
            if (file.open(QIODevice::WriteOnly))
                file.write(info.data);
        }
        infos.append(info);
    }
    // infos follows the order of made.pictures, which is what pairs each picture with the pieces
    // around it.
    vmfBody = OutgoingMessage::writeBody(m_fontFamily, m_fontSize, made.pieces, infos);
    subject = made.subject;
    images.append(infos);
}

// Starts the uploads still missing and passes them on whether finished or not, so this does not
// wait for the encoding. The document itself is left as it is.
OutgoingMessage *InPutTextBrowser::takeMessage()
{
    const Draft made = draft(true);
    return new OutgoingMessage(pictureDecoder(), m_fontFamily, m_fontSize, made.pieces, made.pictures, made.subject,
                               this);
}
