#ifndef CUSTOMEXPRESSIONWIDGET_H
#define CUSTOMEXPRESSIONWIDGET_H

#include "Data/Store/userfacestore.h"

#include <QWidget>

class CustomExpressionTableWidget;
class PictureDecodeService;
class QTableWidgetItem;

// The custom-face page of the emoticon popup: the user's faces from the
// local face table, in the order the server confirmed them.
class CustomExpressionWidget : public QWidget
{
    Q_OBJECT

public:
    // The table lists the faces the store holds; their pictures are decoded
    // on pictures, the application's one service.
    CustomExpressionWidget(const UserFaceStore &faces, PictureDecodeService &pictures, QWidget *parent = nullptr);

    // Appends a face at the next free cell, a placeholder until its picture
    // is decoded; one that does not decode (unreadable, or past the pixel
    // bound) then leaves its cell, and the faces after it close the gap.
    void addExpression(const QString &picturePath, const QString &faceGuid, const QString &faceId);
    void selectAll();
    void deleteItem();
    void setTableManageState(bool on);
    // Takes out a face that was not kept; the free cell steps back.
    void removeFace(const QString &faceGuid);
    // The face now goes by another id.
    void renameFace(const QString &faceGuid, const QString &newGuid);

    CustomExpressionTableWidget *table() const { return m_table; }
    int nextRow() const { return m_row; }
    int nextColumn() const { return m_column; }

    // Where a face's picture is kept: named by its file id inside the face
    // folder, never by a name from elsewhere; empty for an id that is not a
    // plain file name.
    static QString faceFilePath(const QString &folder, const QString &fileId,
                                const QString &extension);

signals:
    void customItemClicked(QString picturePath);

public slots:
    void onitemClicked(QTableWidgetItem *item);
    void ondeleteFinished();

private:
    void build();
    void initFaceTable();
    void stepBack();

    UserFaceStore m_faces;
    CustomExpressionTableWidget *m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
};

#endif // CUSTOMEXPRESSIONWIDGET_H
