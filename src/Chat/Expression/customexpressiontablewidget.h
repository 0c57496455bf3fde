#ifndef CUSTOMEXPRESSIONTABLEWIDGET_H
#define CUSTOMEXPRESSIONTABLEWIDGET_H

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QTableWidget>

#include <memory>
#include <vector>

class FrameClock;
class FramePlayer;
class PictureDecodeService;
class QLabel;
struct DecodedMovie;
struct PictureHeader;

// The custom-face grid: five faces a row, packed without gaps. Normal mode
// plays the hovered face; manage mode selects faces and deletes them.
class CustomExpressionTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    enum Role {
        PathRole = Qt::UserRole,
        FaceIdRole = Qt::UserRole + 1,
        FaceGuidRole = Qt::UserRole + 2,
        FaceSizeRole = Qt::UserRole + 3,
        // The face's picture as the worker decoded it, at most its box.
        PictureRole = Qt::UserRole + 4,
        // The face's own number in this grid, which its decodes answer to.
        WaitRole = Qt::UserRole + 5,
        // Whether the hover may play it: animated, as its header tells, and
        // its frames not yet found past the movie bounds.
        PlayableRole = Qt::UserRole + 6
    };
    static constexpr int Columns = 5;
    static constexpr int FirstRows = 3;
    static constexpr int FaceSize = 50;
    static constexpr int PreviewSpeed = 100;

    // Pictures are decoded on pictures, the application's one service.
    explicit CustomExpressionTableWidget(PictureDecodeService &pictures);
    ~CustomExpressionTableWidget() override;

    void setManageState(bool on);
    bool isManaging() const { return m_manage; }
    void selectAllFace();
    void deleteSelectedItems();
    // Closes the gap a removed face left at (row, column).
    void adjustTableWIdgetItems(int row, int column);
    // Takes one face out and closes its gap.
    void removeFace(QTableWidgetItem *face);
    QTableWidgetItem *findFace(const QString &faceGuid) const;
    // Shows a placeholder of a whole cell at once; the picture's header, read
    // by the service, then gives the face its box, and the picture decoded
    // within that box follows. A face whose picture does not read is
    // reported by pictureFailed.
    void loadFace(QTableWidgetItem *face, const QString &path);
    // Faces whose picture the worker has not handed back yet.
    int waitingFaces() const { return m_waiting.size(); }

    // Still lists the removed faces while deleteFinished() is handled.
    const QList<QTableWidgetItem *> &selection() const { return m_selection; }
    QLabel *previewFrame() const { return m_frame; }
    // Plays the hovered face's frames, which the service decoded.
    FramePlayer *previewPlayer() const { return m_player; }
    bool isPreviewPlaying() const;
    int markCount() const { return m_marks.size(); }

    // A face's box: each side of the picture clamped to FaceSize on its own.
    static QSize faceBox(const QSize &picture);

signals:
    void deleteFinished();
    // The face's picture could not be read; the grid still holds the face.
    void pictureFailed(QTableWidgetItem *face);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void measured(quint64 wait, const QString &path, const PictureHeader &header);
    void showPicture(quint64 wait, const QImage &picture);
    // Plays the hovered face, from the frames held or asked for once.
    void playPreview(QTableWidgetItem *face);
    void framesCame(quint64 faceNumber, const DecodedMovie &movie);
    void stopPreview();
    // Whether the grid still holds the face (a decode may outlive it).
    bool holds(const QTableWidgetItem *face) const;
    // Stops waiting for the face's picture: the face leaves the grid.
    void forget(QTableWidgetItem *face);
    void dropMarks();
    void emptySelection();
    void moveItem(int fromRow, int fromColumn, int toRow, int toColumn);

    PictureDecodeService &m_pictures;
    QHash<quint64, QTableWidgetItem *> m_waiting;
    quint64 m_lastWait = 0;
    QLabel *m_frame = nullptr;
    FramePlayer *m_player = nullptr;
    FrameClock *m_clock = nullptr;
    // The face whose frames the player holds: only one face's frames are
    // kept, the last one hovered.
    quint64 m_playerFace = 0;
    QPixmap m_emptyPixmap;
    QTableWidgetItem *m_current = nullptr;
    QList<QLabel *> m_marks;
    QList<QTableWidgetItem *> m_marked; // the face under each mark
    QList<QTableWidgetItem *> m_selection;
    // Faces taken out of the grid; kept while the selection may name them.
    std::vector<std::unique_ptr<QTableWidgetItem>> m_removed;
    bool m_manage = false;
};

#endif // CUSTOMEXPRESSIONTABLEWIDGET_H
