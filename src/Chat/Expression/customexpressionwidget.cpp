/*
 * Fills the custom-face grid and keeps m_row and m_column on the next free cell, so that faces
 * always go in packed, five a row. The build step loads the stored faces through addExpression,
 * the same way a later face arrives. Whatever takes a face out, be it a failed picture, removeFace
 * or a deletion in the grid, must also move that free cell back, through stepBack for one face or
 * a recount for several. Clicks leave the page as the picture path held in the item.
 */
#include "customexpressionwidget.h"

#include "Chat/Expression/customexpressiontablewidget.h"
#include "Chat/Expression/expressiondelegate.h"
#include "Data/Store/userfacestore.h"

#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QVariant>

CustomExpressionWidget::CustomExpressionWidget(const UserFaceStore &faces, PictureDecodeService &pictures,
                                               QWidget *parent)
    : QWidget(parent)
    , m_faces(faces)
{
    // Made without a parent; adding it to the layout in build() makes this page its owner.
    m_table = new CustomExpressionTableWidget(pictures);
    build();
}

void CustomExpressionWidget::build()
{
    m_table->setItemDelegate(new ExpressionDelegate(this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(m_table);
    initFaceTable();
    connect(m_table, &QTableWidget::itemClicked, this, &CustomExpressionWidget::onitemClicked);
    connect(m_table, &CustomExpressionTableWidget::deleteFinished, this,
            &CustomExpressionWidget::ondeleteFinished);
    // The grid still holds the face at this point, so it is taken out first and the free cell
    // follows.
    connect(m_table, &CustomExpressionTableWidget::pictureFailed, this, [this](QTableWidgetItem *face) {
        m_table->removeFace(face);
        stepBack();
    });
}

QString CustomExpressionWidget::faceFilePath(const QString &folder, const QString &fileId,
                                             const QString &extension)
{
    // An id may hold letters, digits, underscore and hyphen, so "../x" fails on its dots and slash
    // and cannot lead out of the folder. The extension is empty or a dot with one to eight letters
    // or digits: "ab_1" with ".gif" gives ab_1.gif.
    static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9_-]+$"));
    static const QRegularExpression plainExtension(QStringLiteral("^(\\.[A-Za-z0-9]{1,8})?$"));
    if (!plainId.match(fileId).hasMatch() || !plainExtension.match(extension).hasMatch())
        return QString();
    return QDir(folder).filePath(fileId + extension);
}

void CustomExpressionWidget::initFaceTable()
{
    for (const UserFaceStore::Face &face : m_faces.faces())
        addExpression(face.filePath, face.guid, face.faceId);
}

void CustomExpressionWidget::addExpression(const QString &picturePath, const QString &faceGuid,
                                           const QString &faceId)
{
    // The wrap waits until a face needs the new row: after the fifth face m_column stays 5, and
    // the next call turns (0,5) into (1,0). Only rows from index 3 on are inserted here.
    if (m_column == CustomExpressionTableWidget::Columns) {
        ++m_row;
        m_column = 0;
        if (m_row >= CustomExpressionTableWidget::FirstRows)
            m_table->insertRow(m_row);
    }
    // A face not downloaded yet has nothing to show.
    if (picturePath.isEmpty())
        return;
    // Faces come from the file server: nothing of the file is read here. The
    // service reads and decodes it, and a face whose picture does not read
    // leaves its cell again.
    auto *item = new QTableWidgetItem;
    item->setData(CustomExpressionTableWidget::PathRole, picturePath);
    item->setData(CustomExpressionTableWidget::FaceIdRole, faceId);
    item->setData(CustomExpressionTableWidget::FaceGuidRole, faceGuid);
    // The grid takes ownership of the item; loading starts only once it sits in its cell, since a
    // failed picture is removed from there.
    m_table->setItem(m_row, m_column, item);
    m_table->loadFace(item, picturePath);
    ++m_column;
}

void CustomExpressionWidget::selectAll()
{
    m_table->selectAllFace();
}

void CustomExpressionWidget::deleteItem()
{
    m_table->deleteSelectedItems();
}

void CustomExpressionWidget::setTableManageState(bool on)
{
    m_table->setManageState(on);
}

void CustomExpressionWidget::stepBack()
{
    // From (1,2) the free cell moves to (1,1); from (1,0) it moves to (0,4), the last cell of the
    // row above. At (0,0) nothing is left to undo.
    if (m_column > 0) {
        --m_column;
    } else if (m_row > 0) {
        const int left = m_row;
        --m_row;
        m_column = CustomExpressionTableWidget::Columns - 1;
        if (m_row >= CustomExpressionTableWidget::FirstRows)
            m_table->removeRow(left);
    }
}

void CustomExpressionWidget::removeFace(const QString &faceGuid)
{
    QTableWidgetItem *face = m_table->findFace(faceGuid);
    // The free cell may step back only when a face really left the grid.
    if (!face)
        return;
    m_table->removeFace(face);
    stepBack();
}

void CustomExpressionWidget::renameFace(const QString &faceGuid, const QString &newGuid)
{
    // Only the id changes; PathRole keeps the path the face was added with, and clicks go on
    // reporting it.
    if (QTableWidgetItem *face = m_table->findFace(faceGuid))
        face->setData(CustomExpressionTableWidget::FaceGuidRole, newGuid);
}

void CustomExpressionWidget::onitemClicked(QTableWidgetItem *item)
{
    if (item)
        emit customItemClicked(item->data(CustomExpressionTableWidget::PathRole).toString());
}

void CustomExpressionWidget::ondeleteFinished()
{
    const int deleted = m_table->selection().size();
    if (deleted == 1) {
        stepBack();
        return;
    }
    if (deleted < 2)
        return;
    // Faces stay packed: the next free cell follows the last one left.
    int faces = 0;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        for (int c = 0; c < m_table->columnCount(); ++c) {
            if (m_table->item(r, c))
                ++faces;
        }
    }
    // With 17 faces left the free cell is row 3, column 2, and the grid keeps 4 rows; with 4 left
    // it is (0,4) and the three first rows stay.
    m_row = faces / CustomExpressionTableWidget::Columns;
    m_column = faces % CustomExpressionTableWidget::Columns;
    m_table->setRowCount(qMax(CustomExpressionTableWidget::FirstRows, m_row + 1));
}
