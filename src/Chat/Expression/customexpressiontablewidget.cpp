/*
 * Shows custom faces in a grid, loads their pictures through the decode service, plays a moving
 * face under the pointer and, in manage state, lets faces be selected and deleted. Loading runs
 * from loadFace through measured to showPicture, tied together by a number instead of the item
 * pointer, because an item may be deleted while the service works. One overlay label, m_frame,
 * serves both the hover preview and the mark of a pressed face. Faces are kept packed row by row
 * without gaps, and several loops rely on that to stop at the first empty cell.
 */
#include "customexpressiontablewidget.h"

#include "Chat/Expression/expressiontablewidget.h"
#include "Data/picturedecodeservice.h"
#include "Text/frameplayer.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace {

const char markStyle[] = "QLabel{border:1px solid blue;background:#FFFFFF}";

const QColor placeholderColour(0xf0, 0xf0, 0xf0);

// A newer hover's frames replace an older request still waiting.
const QString previewKey = QStringLiteral("custom-face-preview");

QPixmap placeholder(const QSize &box)
{
    QPixmap blank(box);
    blank.fill(placeholderColour);
    return blank;
}

// The face's picture stretched to its box; a placeholder until the worker
// has decoded it.
QPixmap stretchedFace(const QTableWidgetItem *face)
{
    // FaceSizeRole holds the full cell at first and the measured box later, so this must be called
    // again once the picture is there.
    const QSize box = face->data(CustomExpressionTableWidget::FaceSizeRole).toSize();
    const QImage picture = face->data(CustomExpressionTableWidget::PictureRole).value<QImage>();
    if (picture.isNull())
        return placeholder(box);
    return QPixmap::fromImage(picture.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

// Each side is capped on its own, so the shape may change: a picture twice FaceSize wide and half
// of it high gets a box FaceSize wide and half of it high. Smaller pictures keep their size.
QSize CustomExpressionTableWidget::faceBox(const QSize &picture)
{
    return QSize(qMin(picture.width(), FaceSize), qMin(picture.height(), FaceSize));
}

CustomExpressionTableWidget::CustomExpressionTableWidget(PictureDecodeService &pictures)
    : m_pictures(pictures)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(FaceSize, FaceSize));
    setRowCount(FirstRows);
    setColumnCount(Columns);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalHeader()->setDefaultSectionSize(58);
    verticalHeader()->setDefaultSectionSize(58);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events come only while a button is held, and hovering would start no
    // preview.
    setMouseTracking(true);

    m_frame = new QLabel(viewport());
    m_frame->hide();
    m_frame->setStyleSheet(QLatin1String(markStyle));
    m_frame->setAlignment(Qt::AlignCenter);
    // The label lies over the hovered cell; if it took the mouse events itself, the table would
    // not see the pointer move on.
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_player = new FramePlayer(this);
    m_clock = new FrameClock([this] { return m_frame->isVisible(); }, this);
    // Frames reach the overlay only outside manage state, where it marks the pressed face instead.
    connect(m_player, &FramePlayer::frameChanged, this, [this] {
        if (!m_manage && m_player->hasFrames())
            m_frame->setPixmap(QPixmap::fromImage(m_player->currentImage()));
    });
}

CustomExpressionTableWidget::~CustomExpressionTableWidget() = default;

bool CustomExpressionTableWidget::isPreviewPlaying() const
{
    return m_clock->isPlaying(m_player);
}

void CustomExpressionTableWidget::loadFace(QTableWidgetItem *face, const QString &path)
{
    const QSize cell(FaceSize, FaceSize);
    face->setData(FaceSizeRole, cell);
    face->setIcon(QIcon(placeholder(cell)));
    // The number stands for the item in the callbacks and, through WaitRole, later tells
    // playPreview and framesCame which face the player's frames belong to.
    const quint64 wait = ++m_lastWait;
    face->setData(WaitRole, wait);
    m_waiting.insert(wait, face);
    // The box comes from the natural size: asked without bounds, the header
    // tells it whole, still refused past the pixel bound.
    m_pictures.readHeader(path, QSize(), this,
                          [this, wait, path](const PictureHeader &header) { measured(wait, path, header); });
}

void CustomExpressionTableWidget::measured(quint64 wait, const QString &path, const PictureHeader &header)
{
    // Read without removing it, as showPicture still needs the entry after the decode.
    QTableWidgetItem *face = m_waiting.value(wait);
    // The face is touched only while the table still holds it: a cell set or
    // a row dropped since deletes its item without a word to this widget.
    if (!face || !holds(face)) {
        m_waiting.remove(wait);
        return;
    }
    // An empty size means the header gave no usable picture. The entry goes before the signal and
    // the face is not touched after it, so a listener may remove the face.
    if (header.size.isEmpty()) {
        m_waiting.remove(wait);
        emit pictureFailed(face);
        return;
    }
    const QSize box = faceBox(header.size);
    face->setData(FaceSizeRole, box);
    face->setData(PlayableRole, header.playable);
    face->setIcon(QIcon(placeholder(box)));
    // Decoded for the box, not at its natural size, so a large file does not leave a large image
    // on the item.
    m_pictures.decodeFile(path, box, this, [this, wait](const QImage &picture) { showPicture(wait, picture); });
}

void CustomExpressionTableWidget::showPicture(quint64 wait, const QImage &picture)
{
    // Taken out, as this is the last step of the load whether it worked or not.
    QTableWidgetItem *face = m_waiting.take(wait);
    if (!face || !holds(face))
        return;
    if (picture.isNull()) {
        emit pictureFailed(face);
        return;
    }
    // Within its box, its shape kept; the delegate stretches it to the box.
    const QSize box = face->data(FaceSizeRole).toSize();
    face->setData(PictureRole, picture);
    face->setIcon(QIcon(QPixmap::fromImage(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    // The overlay may still show this face's placeholder. In manage state it is renewed if the
    // face is selected, otherwise only if no preview is playing, since the still would cover a
    // running frame.
    if (face == m_current && (m_manage ? m_selection.contains(face) : !isPreviewPlaying()))
        m_frame->setPixmap(stretchedFace(face));
    // m_marked and m_marks run in step, so the index of a face is the index of its label.
    for (int i = 0; i < m_marked.size(); ++i) {
        if (m_marked.at(i) == face)
            m_marks.at(i)->setPixmap(stretchedFace(face));
    }
}

// Walks every cell. An empty cell gives null, which would match a null argument, so callers test
// for null first.
bool CustomExpressionTableWidget::holds(const QTableWidgetItem *face) const
{
    // Compared, never followed: the pointer may be stale.
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (item(r, c) == face)
                return true;
        }
    }
    return false;
}

// Starts the preview of a face measured as playable; others keep their still. Frames not at hand
// are asked for and come back through framesCame.
void CustomExpressionTableWidget::playPreview(QTableWidgetItem *face)
{
    if (!face->data(PlayableRole).toBool())
        return;
    const quint64 number = face->data(WaitRole).toULongLong();
    // stopPreview keeps the frames, so returning to the face played last restarts it without
    // another decode.
    if (number == m_playerFace && m_player->hasFrames()) {
        m_frame->setPixmap(QPixmap::fromImage(m_player->currentImage()));
        m_clock->play(m_player, PreviewSpeed);
        return;
    }
    PictureDecodeService::Options options;
    options.key = previewKey;
    m_pictures.decodeMovie(
        face->data(PathRole).toString(), face->data(FaceSizeRole).toSize(), this,
        [this, number](const DecodedMovie &movie) { framesCame(number, movie); }, options);
}

void CustomExpressionTableWidget::framesCame(quint64 faceNumber, const DecodedMovie &movie)
{
    // Only for the face still under the pointer.
    QTableWidgetItem *face = m_current;
    // The pointer may have moved on, the item may be gone or manage state may have begun since the
    // request; the number also tells a reloaded face from its earlier load.
    if (m_manage || !face || !holds(face) || face->data(WaitRole).toULongLong() != faceNumber)
        return;
    if (movie.isNull()) {
        // Past the movie bounds: the still stays, and is not asked again.
        face->setData(PlayableRole, false);
        return;
    }
    // Stretched to the box, as the still is.
    const QSize box = face->data(FaceSizeRole).toSize();
    // A copy, because the movie comes as const and its frames are scaled in place.
    DecodedMovie shown = movie;
    for (QImage &frame : shown.frames)
        frame = frame.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The clock stops before the player's frames are exchanged. m_playerFace is set along with
    // them, as playPreview trusts it to name their owner.
    m_clock->stopAll();
    m_playerFace = faceNumber;
    m_player->setFrames(shown);
    m_clock->play(m_player, PreviewSpeed);
}

// Stops the clock only; the frames stay in the player for a quick return to the same face.
void CustomExpressionTableWidget::stopPreview()
{
    m_clock->stopAll();
}

// Drops what refers to a face about to leave the table: its pending load, the player's frames and
// its mark. It reads the item's number, so it must run while the item still exists.
void CustomExpressionTableWidget::forget(QTableWidgetItem *face)
{
    const quint64 number = face->data(WaitRole).toULongLong();
    m_waiting.remove(number);
    if (number == m_playerFace) {
        stopPreview();
        m_playerFace = 0;
        m_player->setFrames(DecodedMovie());
    }
    // Set to null instead of removed, which would shift the later faces away from their labels in
    // m_marks.
    std::replace(m_marked.begin(), m_marked.end(), face, static_cast<QTableWidgetItem *>(nullptr));
}

void CustomExpressionTableWidget::setManageState(bool on)
{
    // Set first, so a frame change during the switch no longer paints over the overlay.
    m_manage = on;
    if (on) {
        stopPreview();
        m_frame->setPixmap(m_emptyPixmap);
        return;
    }
    m_frame->hide();
    dropMarks();
}

void CustomExpressionTableWidget::dropMarks()
{
    while (!m_marks.isEmpty()) {
        QLabel *mark = m_marks.takeLast();
        // Hidden at once, as deleteLater removes the label only when control is back in the event
        // loop.
        mark->hide();
        mark->deleteLater();
    }
    m_marked.clear();
}

// m_selection still lists the faces after deleteSelectedItems has moved them to m_removed, so both
// lists are cleared together.
void CustomExpressionTableWidget::emptySelection()
{
    m_selection.clear();
    m_removed.clear();
}

void CustomExpressionTableWidget::selectAllFace()
{
    dropMarks();
    emptySelection();
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            QTableWidgetItem *face = item(row, column);
            // Faces are packed, so the first empty cell ends them all.
            if (!face)
                return;
            auto *mark = new QLabel(viewport());
            mark->setStyleSheet(QLatin1String(markStyle));
            mark->setAlignment(Qt::AlignCenter);
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            mark->setPixmap(stretchedFace(face));
            mark->setGeometry(faceFrameRect(this, face));
            mark->show();
            // The label and its face go in together, which keeps both lists at the same index.
            m_marks.append(mark);
            m_marked.append(face);
            m_selection.append(face);
        }
    }
}

void CustomExpressionTableWidget::deleteSelectedItems()
{
    dropMarks();
    for (QTableWidgetItem *face : qAsConst(m_selection)) {
        // Looked up anew for each face, as every deletion shifts the later ones: with A and B in
        // the first two cells, B is in the first once A is gone.
        const int r = row(face);
        const int c = column(face);
        // A selected face that is no longer in the table has row and column -1.
        if (r < 0 || c < 0)
            continue;
        forget(face);
        // takeItem hands the item over without deleting it; it is kept in m_removed, so the
        // pointer in m_selection can still be used by a listener of deleteFinished.
        m_removed.emplace_back(takeItem(r, c));
        adjustTableWIdgetItems(r, c);
        m_frame->hide();
    }
    m_frame->hide();
    m_marks.clear();
    m_marked.clear();
    m_current = nullptr;
    emit deleteFinished();
}

void CustomExpressionTableWidget::removeFace(QTableWidgetItem *face)
{
    const int r = row(face);
    const int c = column(face);
    if (!face || r < 0 || c < 0)
        return;
    // The selection, the current face and everything forget covers must let go of the pointer
    // before the item is deleted below.
    m_selection.removeAll(face);
    if (m_current == face)
        m_current = nullptr;
    forget(face);
    delete takeItem(r, c);
    adjustTableWIdgetItems(r, c);
    m_frame->hide();
}

// Searches row by row and returns the first match, or null when no face has the id.
QTableWidgetItem *CustomExpressionTableWidget::findFace(const QString &faceGuid) const
{
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem *face = item(r, c);
            if (face && face->data(FaceGuidRole).toString() == faceGuid)
                return face;
        }
    }
    return nullptr;
}

// The target cell must be empty, since setItem deletes an item it replaces. The source is taken
// first because the table may not hold one item twice.
void CustomExpressionTableWidget::moveItem(int fromRow, int fromColumn, int toRow, int toColumn)
{
    setItem(toRow, toColumn, takeItem(fromRow, fromColumn));
    m_frame->hide();
}

// Closes the gap at the given cell by moving each later face one place back, and stops at the
// first empty cell. With three columns, A B C over D E and B removed: C moves to the second cell,
// D to the end of the first row and E to the start of the second.
void CustomExpressionTableWidget::adjustTableWIdgetItems(int row, int column)
{
    for (int c = column + 1; c < columnCount(); ++c) {
        if (!item(row, c))
            return;
        moveItem(row, c, row, c - 1);
    }
    for (int r = row + 1; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (!item(r, c))
                return;
            // The first face of a row moves to the last column of the row above.
            if (c == 0)
                moveItem(r, 0, r - 1, columnCount() - 1);
            else
                moveItem(r, c, r, c - 1);
        }
    }
}

void CustomExpressionTableWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_manage) {
        QTableWidgetItem *face = itemAt(event->pos());
        // Pressing the current face again changes nothing; another face replaces the whole
        // selection, also one made by selectAllFace, and a press on an empty cell clears it.
        if (face != m_current) {
            m_current = face;
            emptySelection();
            if (face) {
                m_frame->setPixmap(stretchedFace(face));
                m_frame->setGeometry(faceFrameRect(this, face));
                m_frame->show();
                m_selection.append(face);
            }
        }
    }
    QTableWidget::mousePressEvent(event);
}

void CustomExpressionTableWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_manage) {
        QTableWidgetItem *face = itemAt(event->pos());
        // Moves within one face are ignored, or each would restart its preview.
        if (face != m_current) {
            m_current = face;
            stopPreview();
            if (!face) {
                m_frame->hide();
            } else {
                // The still at once; the frames, decoded by the service,
                // when they come.
                m_frame->setPixmap(stretchedFace(face));
                m_frame->show();
                m_frame->setGeometry(faceFrameRect(this, face));
                playPreview(face);
            }
        }
    }
    QTableWidget::mouseMoveEvent(event);
}

void CustomExpressionTableWidget::leaveEvent(QEvent *event)
{
    if (!m_manage) {
        stopPreview();
        m_frame->hide();
        // Cleared so that coming back to the same face counts as a new hover. In manage state the
        // pressed face stays current when the pointer leaves.
        m_current = nullptr;
    }
    QTableWidget::leaveEvent(event);
}
