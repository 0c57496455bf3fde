#include "customexpressiontablewidget.h"

#include "Chat/Expression/expressiontablewidget.h"
#include "Data/picturedecoder.h"
#include "Data/picturedecodeservice.h"

#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>

#include <algorithm>

namespace {

const char markStyle[] = "QLabel{border:1px solid blue;background:#FFFFFF}";

const QColor placeholderColour(0xf0, 0xf0, 0xf0);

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
    const QSize box = face->data(CustomExpressionTableWidget::FaceSizeRole).toSize();
    const QImage picture = face->data(CustomExpressionTableWidget::PictureRole).value<QImage>();
    if (picture.isNull())
        return placeholder(box);
    return QPixmap::fromImage(picture.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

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
    setMouseTracking(true);

    m_frame = new QLabel(viewport());
    m_frame->hide();
    m_frame->setStyleSheet(QLatin1String(markStyle));
    m_frame->setAlignment(Qt::AlignCenter);
    m_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_movie = new QMovie(this);
    m_movie->setSpeed(100);
    m_frame->setMovie(m_movie);
}

CustomExpressionTableWidget::~CustomExpressionTableWidget() = default;

void CustomExpressionTableWidget::loadFace(QTableWidgetItem *face, const QString &path, const QSize &bounds)
{
    face->setData(FaceSizeRole, bounds);
    face->setIcon(QIcon(placeholder(bounds)));
    const quint64 wait = ++m_lastWait;
    face->setData(WaitRole, wait);
    m_waiting.insert(wait, face);
    m_pictures.decodeFile(path, bounds, this, [this, wait](const QImage &picture) { showPicture(wait, picture); });
}

void CustomExpressionTableWidget::showPicture(quint64 wait, const QImage &picture)
{
    QTableWidgetItem *face = m_waiting.take(wait);
    // The face is touched only while the table still holds it: a cell set or
    // a row dropped since deletes its item without a word to this widget.
    if (!face || !holds(face))
        return;
    if (picture.isNull()) {
        emit pictureFailed(face);
        return;
    }
    // Decoded within the cell's bounds, the picture's size is the face's box.
    const QSize box = faceBox(picture.size());
    face->setData(FaceSizeRole, box);
    face->setData(PictureRole, picture);
    face->setIcon(QIcon(QPixmap::fromImage(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    if (face == m_current && (m_manage ? m_selection.contains(face) : m_movie->state() != QMovie::Running))
        m_frame->setPixmap(stretchedFace(face));
    for (int i = 0; i < m_marked.size(); ++i) {
        if (m_marked.at(i) == face)
            m_marks.at(i)->setPixmap(stretchedFace(face));
    }
}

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

void CustomExpressionTableWidget::forget(QTableWidgetItem *face)
{
    m_waiting.remove(face->data(WaitRole).toULongLong());
    std::replace(m_marked.begin(), m_marked.end(), face, static_cast<QTableWidgetItem *>(nullptr));
}

void CustomExpressionTableWidget::setManageState(bool on)
{
    m_manage = on;
    if (on) {
        m_frame->setPixmap(m_emptyPixmap);
        return;
    }
    m_frame->hide();
    m_frame->setMovie(m_movie);
    dropMarks();
}

void CustomExpressionTableWidget::dropMarks()
{
    while (!m_marks.isEmpty()) {
        QLabel *mark = m_marks.takeLast();
        mark->hide();
        mark->deleteLater();
    }
    m_marked.clear();
}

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
            if (!face)
                return;
            auto *mark = new QLabel(viewport());
            mark->setStyleSheet(QLatin1String(markStyle));
            mark->setAlignment(Qt::AlignCenter);
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            mark->setPixmap(stretchedFace(face));
            mark->setGeometry(faceFrameRect(this, face));
            mark->show();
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
        const int r = row(face);
        const int c = column(face);
        if (r < 0 || c < 0)
            continue;
        forget(face);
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
    m_selection.removeAll(face);
    if (m_current == face) {
        m_current = nullptr;
        m_movie->stop();
    }
    forget(face);
    delete takeItem(r, c);
    adjustTableWIdgetItems(r, c);
    m_frame->hide();
}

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

void CustomExpressionTableWidget::moveItem(int fromRow, int fromColumn, int toRow, int toColumn)
{
    setItem(toRow, toColumn, takeItem(fromRow, fromColumn));
    m_frame->hide();
}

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
        if (face != m_current) {
            m_current = face;
            m_movie->stop();
            if (!face) {
                m_frame->hide();
            } else {
                const QString path = face->data(PathRole).toString();
                QImageReader reader(path);
                // The worker's still first. A movie decodes on this thread,
                // whole frames before it scales them: only animations
                // within the movie bound play.
                m_frame->setPixmap(stretchedFace(face));
                if (PictureDecoder::playable(reader)) {
                    m_frame->setMovie(m_movie);
                    m_movie->setFileName(path);
                    m_movie->setScaledSize(face->data(FaceSizeRole).toSize());
                    m_movie->start();
                }
                m_frame->show();
                m_frame->setGeometry(faceFrameRect(this, face));
            }
        }
    }
    QTableWidget::mouseMoveEvent(event);
}

void CustomExpressionTableWidget::leaveEvent(QEvent *event)
{
    if (!m_manage) {
        m_movie->stop();
        m_frame->hide();
        m_current = nullptr;
    }
    QTableWidget::leaveEvent(event);
}
