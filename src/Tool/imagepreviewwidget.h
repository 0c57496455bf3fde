#ifndef IMAGEPREVIEWWIDGET_H
#define IMAGEPREVIEWWIDGET_H

#include "Tool/qbasedialog.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>

class PictureDecodeService;
class QAction;
class QFrame;
class QLabel;
class QToolBar;
class QToolButton;
class ToolHost;

// The picture viewer: one at a time, zoom by wheel from 20 % to 1600 %,
// drag to move the window or pan a zoomed picture, previous and next answered
// by the message view that opened it, 1:1, full screen and save as.
class ImagePreviewWidget : public QBaseDialog
{
    Q_OBJECT

public:
    static constexpr int MinZoom = 20;
    static constexpr int MaxZoom = 1600;
    static constexpr int ZoomStep = 20;
    static constexpr int ZoomLabelMsecs = 2000;

    // Deletes the viewer there was and makes a new one on host's main panel.
    static ImagePreviewWidget *getInstance(const ToolHost &host);
    // The same on panel, decoding on pictures.
    static ImagePreviewWidget *getInstance(PictureDecodeService &pictures, QWidget *panel);
    static void destoryInstance();
    static ImagePreviewWidget *current() { return s_current; }

    // Chooses the file "Save as" writes; by default the system's save dialog.
    using SaveFileChooser =
        std::function<QString(QWidget *parent, const QString &title, const QString &proposed)>;
    static void setSaveFileChooser(SaveFileChooser chooser);

    // Pictures are decoded on pictures, the application's one service.
    ImagePreviewWidget(PictureDecodeService &pictures, QWidget *parent);
    ~ImagePreviewWidget() override;

    // Shows a picture. file is the stored original it was made from; when
    // empty, name is taken for it if it names a file. The original is
    // decoded on a worker at most at the screen's size: until then the
    // window has its final size and shows the opener's copy with a loading
    // line. "Save as" writes the original itself, not the copy the opener
    // had at hand.
    void setInfo(const QImage &picture, const QString &name, const QString &file = QString());
    // Whether the original is still being decoded.
    bool isLoading() const { return m_loading; }
    QLabel *loadingLabel() const { return m_loadingLabel; }
    // Whether a "Save as" is being written; meanwhile another is refused.
    bool isSaving() const { return m_saving; }
    // The line that says the last save failed.
    QLabel *saveFailedLabel() const { return m_saveFailedLabel; }

    int zoom() const { return m_zoom; }
    QPoint pictureCentre() const { return m_pictureCentre; }
    const QImage &picture() const { return m_picture; }
    QString name() const { return m_name; }
    bool isFullScreenMode() const { return m_fullScreen; }
    QLabel *zoomLabel() const { return m_zoomLabel; }
    QTimer *zoomLabelTimer() { return &m_zoomLabelTimer; }
    QToolButton *previousButton() const { return m_previousButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QAction *fullScreenAction() const { return m_fullScreenAction; }
    // The pixels of the picture the last paint scaled, for tests.
    qint64 paintedPixels() const { return m_paintedPixels; }

signals:
    void sgnPreviewChanged(QString name, bool forward);
    // The original took the opener's copy's place (or could not be read).
    void pictureLoaded();
    // A "Save as" ended, written whole or not at all.
    void saveFinished(bool saved);

public slots:
    void onShow1to1();
    void onSaveAs();
    void onShowFullScreen();
    void onPageChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Tab shows the tools the mouse would, so the keyboard reaches them.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The zoomed picture's size in window units.
    QSizeF zoomedSize() const;
    // Sizes and centres the window for a picture of so many pixels; true
    // when the picture is shown reduced to the screen.
    bool place(const QSize &pixels);
    void originalDecoded(const QImage &picture);
    void placeToolbar();
    void saveEnded(bool saved);

    static QPointer<ImagePreviewWidget> s_current;

    PictureDecodeService &m_pictures;
    // Counts pictures set: a decode for an earlier one is not shown.
    quint64 m_turn = 0;
    bool m_loading = false;
    bool m_reduced = false;
    QLabel *m_loadingLabel = nullptr;
    bool m_saving = false;
    QLabel *m_saveFailedLabel = nullptr;

    qint64 m_paintedPixels = 0;
    bool m_dragging = false;
    bool m_fullScreen = false;
    QPoint m_lastMousePos;
    QString m_name;
    QToolBar *m_toolBar = nullptr;
    QAction *m_oneToOneAction = nullptr;
    QAction *m_fullScreenAction = nullptr;
    QAction *m_saveAsAction = nullptr;
    QAction *m_quitAction = nullptr;
    QRect m_savedGeometry;
    int m_zoom = 100;
    QPoint m_pictureCentre;
    QSize m_pictureSize;
    QImage m_picture; // reduced to the screen when the original was larger
    QImage m_original; // what "Save as" writes when there is no file
    QString m_file; // the stored original, empty when there is none
    QToolButton *m_closeButton = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QFrame *m_toolBarFrame = nullptr;
    QTimer m_zoomLabelTimer;
};

#endif // IMAGEPREVIEWWIDGET_H
