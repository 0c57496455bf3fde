#include "giftextbrowser.h"

#include "guitextobject.h"
#include "messageframeproperty.h"
#include "movieregistry.h"
#include "vmfclipboard.h"

#include "Chat/chatmanager.h"
#include "Tool/picturedecoder.h"
#include "velapplication.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <vector>

namespace {

const char loadingSpinner[] = ":/images/Chat/Loading_image.gif";

} // namespace

GIFTextBrowser::GIFTextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    // Undo could bring back characters of deleted movies; read-only views
    // never need it.
    document()->setUndoRedoEnabled(!isReadOnly());
}

GIFTextBrowser::~GIFTextBrowser()
{
    clearGif();
}

const EmoticonMap *GIFTextBrowser::emoticonMap() const
{
    if (m_emoticonMap)
        return m_emoticonMap;
    if (VelApplication *app = VelApplication::instance()) {
        if (ChatManager *chat = app->chatManager())
            return &chat->m_emoticonMap;
    }
    static const EmoticonMap empty;
    return &empty;
}

void GIFTextBrowser::setupTextObject()
{
    auto *handler = new GuiTextObject(this);
    document()->documentLayout()->registerHandler(GifObjectType, handler);
    connect(document(), &QTextDocument::contentsChange, this, &GIFTextBrowser::onContentsChange,
            Qt::UniqueConnection);
}

QMovie *GIFTextBrowser::insertGif(const QString &name, const QString &fileName)
{
    QTextCursor cursor = textCursor();
    return insertGif(cursor, name, fileName);
}

QMovie *GIFTextBrowser::insertGif(QTextCursor &cursor, const QString &name, const QString &fileName)
{
    auto *movie = new QMovie(fileName, QByteArray(), this);
    movie->setCacheMode(QMovie::CacheNone);
    movie->start();
    MovieRegistry::track(movie);
    const QSize size = movie->currentImage().size();

    QTextImageFormat format;
    format.setObjectType(GifObjectType);
    format.setName(name);
    format.setProperty(QTextFormat::ImageWidth, size.width());
    format.setProperty(QTextFormat::ImageHeight, size.height());
    format.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    format.setProperty(QTextFormat::UserProperty, MovieRegistry::toVariant(movie));

    const int position = cursor.position();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    connect(movie, &QMovie::updated, this, &GIFTextBrowser::onMovieUpdated, Qt::QueuedConnection);
    trackMovie(movie, position);
    return movie;
}

QSize GIFTextBrowser::scaledSize(const QSize &logical, int maxWidth, int maxHeight)
{
    const int w = logical.width();
    const int h = logical.height();
    if (w <= 0 || h <= 0)
        return QSize(qMax(w, 0), qMax(h, 0));
    if (w < h)
        return h > maxHeight ? QSize(w * maxHeight / h, maxHeight) : QSize(w, h);
    int m = maxWidth;
    if (h * maxWidth / w > maxHeight)
        m = maxHeight * w / h;
    return w > m ? QSize(m, h * m / w) : QSize(w, h);
}

QSize GIFTextBrowser::decodeBounds(int maxWidth, int maxHeight)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QSize(maxWidth, maxHeight) * 2 * ratio;
}

void GIFTextBrowser::insertScaledImage(QTextCursor &cursor, const QImage &image, int maxWidth, int maxHeight,
                                       QString name)
{
    if (image.isNull())
        return;
    QTextDocument *doc = document();
    if (name.isEmpty()) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
        name = stamp + QStringLiteral(".png");
        // Two pictures of the same millisecond keep their own resources.
        for (int n = 1; doc->resource(QTextDocument::ImageResource, QUrl(name)).isValid(); ++n)
            name = QStringLiteral("%1_%2.png").arg(stamp).arg(n);
    }
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QSize logical(qRound(image.width() / ratio), qRound(image.height() / ratio));
    const QSize shown = scaledSize(logical, maxWidth, maxHeight);

    // The document keeps a display-size copy; the original stays in its file.
    // The same bounds as decoding, so a picture decoded for them stays as is.
    QImage kept = image;
    const QSize limit = decodeBounds(maxWidth, maxHeight);
    if (!limit.isEmpty() && (image.width() > limit.width() || image.height() > limit.height()))
        kept = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    doc->addResource(QTextDocument::ImageResource, QUrl(name), kept);

    QTextImageFormat format;
    format.setName(name);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    cursor.insertImage(format);
}

void GIFTextBrowser::insertLoading(QTextCursor &cursor, const QString &name)
{
    QMovie *spinner = insertGif(cursor, name, QLatin1String(loadingSpinner));
    m_loadingMovies.insert(name, spinner);
}

void GIFTextBrowser::stopLoading(const QString &name, const QString &path)
{
    auto it = m_loadingMovies.find(name);
    if (it == m_loadingMovies.end())
        return;
    QMovie *spinner = it.value();
    m_loadingMovies.erase(it);
    // Gone with its character by an earlier edit: nothing stands in for it.
    if (!spinner || !m_moviePositions.contains(spinner))
        return;
    QTextCursor cursor(document());
    cursor.setPosition(m_moviePositions.value(spinner));
    cursor.deleteChar();

    QImageReader reader(path);
    if (PictureDecoder::playable(reader)) {
        insertGif(cursor, name, path);
        return;
    }
    insertScaledImage(cursor, PictureDecoder::read(reader, decodeBounds(ViewPictureWidth, ViewPictureHeight)),
                      ViewPictureWidth, ViewPictureHeight, name);
}

void GIFTextBrowser::clearGif()
{
    const QList<QMovie *> movies = m_moviePositions.keys();
    m_moviePositions.clear();
    m_moviesByPosition.clear();
    m_loadingMovies.clear();
    for (QMovie *movie : movies) {
        movie->stop();
        delete movie;
    }
    // Clearing makes a new root frame and first block: their spacing and
    // line distance are set again.
    const QTextFrameFormat rootFormat = document()->rootFrame()->frameFormat();
    const QTextBlockFormat lineFormat = document()->begin().blockFormat();
    document()->clear();
    document()->rootFrame()->setFrameFormat(rootFormat);
    QTextCursor(document()).setBlockFormat(lineFormat);
}

QMovie *GIFTextBrowser::getMovieByUrl(const QString &name) const
{
    return m_loadingMovies.value(name).data();
}

void GIFTextBrowser::deleteSelection()
{
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

bool GIFTextBrowser::findMovieCharacter(QMovie *movie, int position, int charsAdded, int *found) const
{
    QTextDocument *doc = document();
    const int limit = position + charsAdded;
    for (QTextBlock block = doc->findBlock(position); block.isValid(); block = block.next()) {
        const int rel = position - block.position();
        for (const QTextLayout::FormatRange &range : block.textFormats()) {
            if (range.start + range.length <= rel)
                continue;
            if (range.start > rel + charsAdded)
                return false;
            if (range.format.objectType() == GifObjectType
                && MovieRegistry::storedPointer(range.format.property(QTextFormat::UserProperty)) == movie) {
                *found = block.position() + range.start;
                return true;
            }
        }
        if (block == doc->lastBlock() || block.next().position() > limit)
            break;
    }
    return false;
}

void GIFTextBrowser::trackMovie(QMovie *movie, int position)
{
    m_moviePositions.insert(movie, position);
    m_moviesByPosition.emplace(position, movie);
}

void GIFTextBrowser::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    // Entries in front of the change stay as they are.
    std::vector<std::pair<int, QMovie *>> affected(m_moviesByPosition.lower_bound(position),
                                                   m_moviesByPosition.end());
    if (affected.empty())
        return;
    m_moviesByPosition.erase(m_moviesByPosition.lower_bound(position), m_moviesByPosition.end());
    QList<QMovie *> gone;
    for (const auto &entry : affected) {
        int p = entry.first;
        QMovie *movie = entry.second;
        if (charsRemoved > 0 && p < position + charsRemoved) {
            // Formatting, undo and redo arrive as the same range removed and
            // inserted: the character may still be there.
            int found = -1;
            if (charsAdded > 0 && findMovieCharacter(movie, position, charsAdded, &found)) {
                p = found;
            } else {
                m_moviePositions.remove(movie);
                gone.append(movie);
                continue;
            }
        } else {
            if (charsRemoved > 0)
                p -= charsRemoved;
            if (charsAdded > 0)
                p += charsAdded;
        }
        m_moviePositions.insert(movie, p);
        m_moviesByPosition.emplace(p, movie);
    }
    for (QMovie *movie : gone) {
        movie->stop();
        delete movie;
    }
}

void GIFTextBrowser::onMovieUpdated(const QRect &)
{
    auto *movie = qobject_cast<QMovie *>(sender());
    if (!movie || !m_moviePositions.contains(movie))
        return;
    const int p = m_moviePositions.value(movie);
    const QTextBlock block = document()->findBlock(p);
    if (!block.isValid())
        return;
    const int q = p - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(q);
    if (!line.isValid())
        return;
    const int x1 = int(line.cursorToX(q));
    const int x2 = int(line.cursorToX(q + 1));
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QRectF r = layout->blockBoundingRect(block);
    emit layout->update(QRectF(int(line.x() + x1 + r.x()), int(line.y() + r.y()), x2 - x1, int(line.height())));
}

QMenu *GIFTextBrowser::createEditMenu()
{
    auto *menu = new QMenu(this);
    const bool selection = textCursor().hasSelection();
    const bool editable = !isReadOnly();
    if (editable) {
        QAction *cutAction = menu->addAction(tr("Cut"), this, &QTextEdit::cut);
        cutAction->setEnabled(selection);
    }
    QAction *copyAction = menu->addAction(tr("Copy"), this, &QTextEdit::copy);
    copyAction->setEnabled(selection);
    if (editable) {
        QAction *pasteAction = menu->addAction(tr("Paste"), this, &QTextEdit::paste);
        pasteAction->setEnabled(canPaste());
        QAction *deleteAction = menu->addAction(tr("Delete"), this, &GIFTextBrowser::deleteSelection);
        deleteAction->setEnabled(selection);
    }
    menu->addSeparator();
    QAction *selectAllAction = menu->addAction(tr("Select All"), this, &QTextEdit::selectAll);
    selectAllAction->setEnabled(!document()->toPlainText().isEmpty());
    return menu;
}

void GIFTextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createEditMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void GIFTextBrowser::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ReadOnlyChange)
        document()->setUndoRedoEnabled(!isReadOnly());
    QTextBrowser::changeEvent(event);
}

QMimeData *GIFTextBrowser::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    VmfWriter writer(document(), *emoticonMap(), cursor.selectionStart(), cursor.selectionEnd());
    writer.writeBlocks();
    return writer.finish();
}

bool GIFTextBrowser::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasImage() || QTextBrowser::canInsertFromMimeData(source);
}

void GIFTextBrowser::insertFromMimeData(const QMimeData *source)
{
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull())
            return;
        QTextCursor cursor = textCursor();
        insertScaledImage(cursor, image, PastePictureWidth, PastePictureHeight,
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
        setTextCursor(cursor);
        return;
    }
    if (source->hasFormat(VmfWriter::MimeType)) {
        VmfReader reader(source->data(VmfWriter::MimeType));
        for (const VmfReader::Item &item : reader.items()) {
            if (item.picture) {
                QTextCursor cursor = textCursor();
                const QString path = item.text;
                QImageReader imageReader(path);
                if (!VmfReader::isTrustedPath(path) || !imageReader.canRead())
                    continue;
                if (imageReader.supportsAnimation()) {
                    insertGif(cursor, path, path);
                } else {
                    const QImage image = imageReader.read();
                    if (!image.isNull())
                        insertScaledImage(cursor, image, PastePictureWidth, PastePictureHeight, path);
                }
                setTextCursor(cursor);
            } else {
                insertTextWithEmoticons(item.text, item.format);
            }
        }
        return;
    }
    if (source->hasText())
        insertTextWithEmoticons(source->text(), textCursor().charFormat());
}

void GIFTextBrowser::insertTextWithEmoticons(QString text, const QTextCharFormat &format)
{
    const EmoticonMap *map = emoticonMap();
    const QString marker = QStringLiteral("/:");
    QTextCursor cursor = textCursor();
    while (!text.isEmpty()) {
        const int at = text.indexOf(marker);
        if (at < 0) {
            cursor.insertText(text, format);
            break;
        }
        if (at > 0)
            cursor.insertText(text.left(at), format);
        text = text.mid(at);
        bool matched = false;
        for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
            if (text.startsWith(it.key())) {
                insertGif(cursor, it.key(), it.value().first);
                text = text.mid(it.key().size());
                matched = true;
                break;
            }
        }
        if (!matched) {
            cursor.insertText(marker, format);
            text = text.mid(marker.size());
        }
    }
    setTextCursor(cursor);
}
