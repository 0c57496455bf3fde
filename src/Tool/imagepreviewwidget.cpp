/*
 * Shows one picture in a frameless window that can be zoomed, panned, paged, enlarged and saved.
 * Setting a picture sizes the window from the file's header and shows the opener's copy; a worker
 * then decodes the original, which takes the copy's place unless a newer picture was set
 * meanwhile. Painting, wheel and drag share three values: the size fitted to the screen, the zoom
 * in per cent of that size, and the picture's centre in window coordinates. Paging loads nothing
 * here, it only emits the current name and a direction. Saving runs as a separate job that reports
 * back when it ends.
 */
#include "imagepreviewwidget.h"

#include "Data/datamanager.h"
#include "Data/picturedecodeservice.h"
#include "Data/picturedecoder.h"
#include "Data/picturesavejob.h"
#include "Tool/toolhost.h"

#include <QAction>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtMath>

QPointer<ImagePreviewWidget> ImagePreviewWidget::s_current;

namespace {

// The suffix of the format the picture file's first bytes name: its bytes
// are saved as they are. Any other, or none, is saved as PNG.
QByteArray savedSuffix(const QString &file)
{
    QFile original(file);
    // A missing, unreadable or empty file leaves head empty, so no test below matches and the
    // suffix falls through to png.
    const QByteArray head = !file.isEmpty() && original.open(QIODevice::ReadOnly) ? original.read(8) : QByteArray();
    if (head.startsWith("\x89PNG"))
        return "png";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpg";
    if (head.startsWith("GIF8"))
        return "gif";
    if (head.startsWith("BM"))
        return "bmp";
    return "png";
}

// One chooser for all viewers, kept in a function-local static so that it outlives each of them.
// While none is set the std::function is empty and tests false, which is how onSaveAs knows to
// open the system's dialog.
ImagePreviewWidget::SaveFileChooser &saveFileChooser()
{
    static ImagePreviewWidget::SaveFileChooser chooser;
    return chooser;
}

// The primary screen without its task bars and docks, in window units. Without a screen a fixed
// 1024 x 768 stands in, so the sizing code never divides up an empty area.
QRect availableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

int wholeDevicePixelRatio()
{
    // Truncated to a whole number: 1.5 counts as 1 and 2.0 as 2. The floor of 1 matters because
    // place() divides by this.
    return qMax(1, int(qApp->devicePixelRatio()));
}

// base names three images: the plain one, base_hover and base_press. The button starts hidden and
// unplaced; mouseMoveEvent gives it its position and shows it.
QToolButton *pageButton(QWidget *parent, const QString &base)
{
    auto *button = new QToolButton(parent);
    button->resize(48, 48);
    button->setIconSize(QSize(48, 48));
    button->setStyleSheet(
        QStringLiteral("QToolButton{border:none;border-radius:0px;background:url(:/images/Tool/%1.png)}"
                       "QToolButton:hover{background:url(:/images/Tool/%1_hover.png)}"
                       "QToolButton:pressed{background:url(:/images/Tool/%1_press.png)}")
            .arg(base));
    button->hide();
    return button;
}

} // namespace

ImagePreviewWidget *ImagePreviewWidget::getInstance(const ToolHost &host)
{
    return getInstance(host.dataManager()->pictures(), host.panelWindow());
}

ImagePreviewWidget *ImagePreviewWidget::getInstance(PictureDecodeService &pictures, QWidget *panel)
{
    // Deleting a null pointer is harmless, so the first call needs no test. The old viewer is gone
    // after this, so a pointer kept from an earlier call must not be used again.
    delete s_current.data();
    return new ImagePreviewWidget(pictures, panel);
}

void ImagePreviewWidget::destoryInstance()
{
    delete s_current.data();
    s_current = nullptr;
}

void ImagePreviewWidget::setSaveFileChooser(SaveFileChooser chooser)
{
    saveFileChooser() = std::move(chooser);
}

ImagePreviewWidget::ImagePreviewWidget(PictureDecodeService &pictures, QWidget *parent)
    : QBaseDialog(parent)
    , m_pictures(pictures)
{
    // Without tracking, move events come only while a button is held, and the page buttons could
    // not appear under a passing mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Without a frame there is no title bar to move or close the window by: dragging the picture
    // and the viewer's own close button take its place.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(tr("Picture viewer"));
    // Registered by the constructor, so a viewer made directly also counts as the current one. The
    // QPointer clears itself when the viewer is deleted.
    s_current = this;

    m_closeButton = new QToolButton(this);
    m_closeButton->setGeometry(5, 11, 13, 13);
    m_closeButton->setStyleSheet(QStringLiteral(
        "QToolButton{border:none;border-radius:0px;background:url(:/images/Tool/btn_close.png)}"));
    m_closeButton->hide();
    m_closeButton->setAccessibleName(tr("Close"));
    m_closeButton->setFocusPolicy(Qt::TabFocus);
    connect(m_closeButton, &QToolButton::pressed, this, &QWidget::close);

    m_previousButton = pageButton(this, QStringLiteral("preview_previous"));
    m_nextButton = pageButton(this, QStringLiteral("preview_next"));
    connect(m_previousButton, &QToolButton::pressed, this, &ImagePreviewWidget::onPageChanged);
    connect(m_nextButton, &QToolButton::pressed, this, &ImagePreviewWidget::onPageChanged);

    m_zoomLabel = new QLabel(this);
    m_zoomLabel->resize(70, 30);
    m_zoomLabel->setStyleSheet(QStringLiteral(
        "QLabel{color: white;background-color:rgba(75,75,75,150);border-radius:5px;border:1px;}"));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->hide();
    // Single shot: each turn of the wheel starts the wait again, so the label goes ZoomLabelMsecs
    // after the last turn, not the first.
    m_zoomLabelTimer.setSingleShot(true);
    m_zoomLabelTimer.setInterval(ZoomLabelMsecs);
    connect(&m_zoomLabelTimer, &QTimer::timeout, m_zoomLabel, &QWidget::hide);

    m_toolBarFrame = new QFrame(this);
    auto *frameLayout = new QHBoxLayout(m_toolBarFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(m_toolBarFrame);
    m_toolBar->setStyleSheet(QStringLiteral(
        "QToolBar{border:none;border-radius:5px;background-color:#111111;min-height:40px;}"
        "QToolBar QToolButton{background:#111111;color:white;}"
        "QToolBar QToolButton:hover {color:yellow;}"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // No margins: the strip is 40 pixels high, and margins that do not fit
    // push the buttons out of sight. The frame's stretches centre the bar.
    m_toolBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_toolBar->layout()->setSpacing(50);
    frameLayout->addStretch();
    frameLayout->addWidget(m_toolBar);
    frameLayout->addStretch();
    m_oneToOneAction = m_toolBar->addAction(tr("1:1"), this, &ImagePreviewWidget::onShow1to1);
    m_fullScreenAction = m_toolBar->addAction(tr("Full screen"), this,
                                              &ImagePreviewWidget::onShowFullScreen);
    m_saveAsAction = m_toolBar->addAction(tr("Save as"), this, &ImagePreviewWidget::onSaveAs);
    m_quitAction = m_toolBar->addAction(tr("Quit preview"), this, &QWidget::close);
    // A tool bar's buttons take no focus of their own.
    for (QAction *action : m_toolBar->actions())
        m_toolBar->widgetForAction(action)->setFocusPolicy(Qt::TabFocus);
    m_toolBarFrame->hide();

    m_loadingLabel = new QLabel(tr("Loading the picture..."), this);
    m_loadingLabel->setTextFormat(Qt::PlainText);
    m_loadingLabel->setStyleSheet(QStringLiteral(
        "QLabel{color: white;background-color:rgba(75,75,75,150);border-radius:5px;padding:6px;}"));
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    m_loadingLabel->hide();

    m_saveFailedLabel = new QLabel(tr("The picture could not be saved."), this);
    m_saveFailedLabel->setTextFormat(Qt::PlainText);
    m_saveFailedLabel->setStyleSheet(m_loadingLabel->styleSheet());
    m_saveFailedLabel->setAlignment(Qt::AlignCenter);
    m_saveFailedLabel->hide();
}

ImagePreviewWidget::~ImagePreviewWidget() = default;

void ImagePreviewWidget::setInfo(const QImage &given, const QString &name, const QString &file)
{
    // Openers hand over their display copy; the stored original is read
    // again on a worker, at most at what the screen can show. Only its
    // header is read here, for the window's final size.
    m_file = file;
    if (m_file.isEmpty() && QFileInfo(name).isFile())
        m_file = name;
    // Each call takes a new number, and the decode below carries it along. If pictures 1 and 2 are
    // set in quick succession, a late result for 1 finds m_turn at 2 and is dropped.
    const quint64 turn = ++m_turn;
    // In device pixels, the most the screen can show: an area of 1920 x 1040 at ratio 2 allows
    // 3840 x 2080.
    const QSize screen = availableArea().size() * wholeDevicePixelRatio();
    QSize decoded;
    if (!m_file.isEmpty()) {
        QImageReader reader(m_file);
        decoded = PictureDecoder::decodeSize(reader, screen);
    }
    m_original = given;
    m_name = name;
    m_zoom = 100;
    // An empty size means there is no file or its header gave no size: nothing is decoded then,
    // and the opener's copy is the final picture.
    m_loading = !decoded.isEmpty();
    m_reduced = place(m_loading ? decoded : given.size());
    // While loading, the copy is kept at its own size, as paintEvent stretches whatever m_picture
    // holds over the fitted size. The aspect ratio can be ignored in scaling because place() has
    // already kept it.
    m_picture = m_reduced && !m_loading
        ? given.scaled(m_pictureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        : given;

    m_zoomLabel->hide();
    // Set here as well as in resizeEvent: a new picture that leaves the window's size unchanged
    // brings no resize event, and an old pan would remain.
    m_pictureCentre = contentsRect().center();
    placeToolbar();
    m_toolBarFrame->hide();
    m_loadingLabel->setVisible(m_loading);
    m_saveFailedLabel->hide();
    update();
    activateWindow();
    if (m_loading) {
        // Opened by the user: ahead of the pictures views asked for.
        PictureDecodeService::Options viewer;
        viewer.lane = PictureDecodeService::Lane::Viewer;
        m_pictures.decodeFile(
            m_file, screen, this,
            [this, turn](const QImage &picture) {
                // Paged on meanwhile: the newer picture is the one shown.
                if (turn == m_turn)
                    originalDecoded(picture);
            },
            viewer);
    }
}

// Ends the loading state whether or not the decode succeeded, and pictureLoaded is emitted in both
// cases.
void ImagePreviewWidget::originalDecoded(const QImage &picture)
{
    m_loading = false;
    m_loadingLabel->hide();
    // Its header promised more than its pixels held: the opener's copy stays.
    if (!picture.isNull()) {
        m_original = picture;
        // The header's size and the decoded size can differ. The window is then fitted anew, but
        // not for a reduced picture, which is scaled to the size already fitted.
        if (picture.size() != m_pictureSize && !m_reduced) {
            m_reduced = place(picture.size());
            m_pictureCentre = contentsRect().center();
        }
        m_picture = m_reduced ? picture.scaled(m_pictureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              : picture;
    }
    update();
    emit pictureLoaded();
}

// The window gets the picture's size but at least 648 x 488, centred on the available area. If
// that is too high or too wide it fills the area, and the picture is fitted by height first, then
// by width.
bool ImagePreviewWidget::place(const QSize &pixels)
{
    const int ratio = wholeDevicePixelRatio();
    const QSize units(pixels.width() / ratio, pixels.height() / ratio);
    const QRect area = availableArea();
    QSize window(qMax(units.width(), 648), qMax(units.height(), 488));
    QRect placed(QPoint(0, 0), window);
    placed.moveCenter(area.center());
    setGeometry(placed);

    bool reduced = false;
    QSize shown = pixels;
    // On a 1920 x 1040 area at ratio 1, a 7680 x 2080 picture is fitted by height to 3840 x 1040.
    // That is still too wide, so the next step makes it 1920 x 520. The tests for zero keep the
    // divisions defined.
    if (window.height() > area.height() && units.height() > 0) {
        setGeometry(QRect(QPoint(0, 0), area.size()));
        const int w = int(double(area.height()) / units.height() * units.width());
        shown = QSize(w, area.height());
        window = shown;
        reduced = true;
    }
    if (window.width() > area.width() && units.width() > 0) {
        setGeometry(QRect(QPoint(0, 0), area.size()));
        // Worked out from the picture's own size, not from the height-fitted one, so the first
        // rounding does not add to the second.
        const int h = int(double(area.width()) / units.width() * units.height());
        shown = QSize(area.width(), h);
        window = shown;
        reduced = true;
    }
    m_pictureSize = shown;
    return reduced;
}

// Rounded to whole device pixels before going back to window units: 800 x 600 at 150 % and ratio 2
// is 1200 x 900 pixels, so 600 x 450 units.
QSizeF ImagePreviewWidget::zoomedSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSizeF(qRound(m_pictureSize.width() * m_zoom / 100.0) / ratio,
                  qRound(m_pictureSize.height() * m_zoom / 100.0) / ratio);
}

// These children are placed by hand, not by a layout, so this must run after each change of the
// window's size or of a label's text.
void ImagePreviewWidget::placeToolbar()
{
    m_toolBarFrame->setGeometry(0, height() - 40, width(), 40);
    m_loadingLabel->adjustSize();
    QRect label = m_loadingLabel->geometry();
    label.moveCenter(rect().center());
    m_loadingLabel->setGeometry(label);
    // Above the tool strip, clear of the picture's middle.
    m_saveFailedLabel->adjustSize();
    label = m_saveFailedLabel->geometry();
    label.moveCenter(QPoint(rect().center().x(), height() - 60 - label.height() / 2));
    m_saveFailedLabel->setGeometry(label);
}

void ImagePreviewWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x5A, 0x5A, 0x5A));
    m_paintedPixels = 0;
    if (!m_picture.isNull()) {
        const QSizeF size = zoomedSize();
        const QRectF target(m_pictureCentre.x() - int(size.width() / 2),
                            m_pictureCentre.y() - int(size.height() / 2), size.width(), size.height());
        // Only the visible part is scaled: a whole picture at 1600 % would
        // need gigabytes.
        const QRectF visible = target.intersected(QRectF(event->rect()));
        if (!visible.isEmpty()) {
            // Maps the visible part back to picture pixels. At 1600 % and ratio 1, sx is 1/16 for
            // an unreduced picture, so a 640 x 480 part reads only 40 x 30 pixels and
            // m_paintedPixels becomes 1200.
            const qreal sx = m_picture.width() / target.width();
            const qreal sy = m_picture.height() / target.height();
            const QRectF source((visible.left() - target.left()) * sx,
                                (visible.top() - target.top()) * sy, visible.width() * sx,
                                visible.height() * sy);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(visible, m_picture, source);
            m_paintedPixels = qint64(qCeil(source.width())) * qCeil(source.height());
        }
    }
    // A tool redraws its window under it as Space holds it down: taking the
    // focus back then would hide the tool before its release presses it.
    QWidget *focus = focusWidget();
    if (!focus || !isAncestorOf(focus))
        setFocus();
}

void ImagePreviewWidget::wheelEvent(QWheelEvent *event)
{
    // angleDelta counts eighths of a degree, and a usual notch is 15 degrees: 120 gives 15, then 1
    // step. Only the sign is used, so a single event changes the zoom by one ZoomStep at most, and
    // very small turns just show the label.
    const int steps = qRound(qRound(event->angleDelta().y() / 8.0) / 15.0);
    if (steps > 0) {
        // The zoom starts at 100 and moves by 20, so it stays a multiple of 20 and lands exactly
        // on MinZoom and MaxZoom.
        if (m_zoom <= MaxZoom - 1) {
            m_zoom += ZoomStep;
            update();
        }
    } else if (steps < 0 && m_zoom >= MinZoom + 1) {
        if (m_zoom >= 101) {
            // k is the number of steps left down to 100 %, and each step covers 1/k of the way
            // back to the middle. A picture 90 units off at 160 % moves 30 at k = 3, 30 at k = 2
            // and the last 30 at k = 1. Above 100 the zoom is at least 120, so k is never zero.
            const int k = (m_zoom - 100) / ZoomStep;
            const QPoint centre = rect().center();
            m_pictureCentre += QPoint((centre.x() - m_pictureCentre.x()) / k,
                                      (centre.y() - m_pictureCentre.y()) / k);
        }
        m_zoom -= ZoomStep;
        update();
    }
    QRect label = m_zoomLabel->geometry();
    label.moveCenter(contentsRect().center());
    m_zoomLabel->setGeometry(label);
    m_zoomLabel->setText(QStringLiteral("%1%").arg(m_zoom));
    m_zoomLabel->show();
    m_zoomLabelTimer.start();
    event->accept();
}

void ImagePreviewWidget::onShow1to1()
{
    // At 100 % the picture is at its fitted size, which for a reduced one is the screen's and not
    // its full pixels. It cannot have been panned there, so there is nothing to undo.
    if (m_zoom == 100)
        return;
    m_zoom = 100;
    m_pictureCentre = rect().center();
    update();
}

void ImagePreviewWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Global coordinates, because a drag may move the window itself, which would shift
        // positions measured inside it.
        m_lastMousePos = event->globalPos();
    }
    QBaseDialog::mousePressEvent(event);
}

void ImagePreviewWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QBaseDialog::mouseReleaseEvent(event);
}

void ImagePreviewWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        const QPoint d = event->globalPos() - m_lastMousePos;
        const QSizeF size = zoomedSize();
        // A picture that fits has nothing to pan, so the drag moves the window instead.
        if (m_zoom <= 100 || (size.width() <= width() && size.height() <= height())) {
            move(pos() + d);
        } else {
            const QPoint centre = m_pictureCentre + d;
            const qreal halfWidth = size.width() / 2;
            const qreal halfHeight = size.height() / 2;
            // A pan is taken only while the picture still covers the whole window, otherwise the
            // step is dropped in both directions. For a picture 1000 wide in a window 648 wide,
            // the centre may lie from 148 to 500.
            if (centre.x() - halfWidth <= 0 && centre.x() + halfWidth >= width()
                && centre.y() - halfHeight < 0 && centre.y() + halfHeight >= height()) {
                m_pictureCentre = centre;
                update();
            }
        }
        // Moved on even when the pan was refused, so the next step is measured from here and the
        // picture does not jump.
        m_lastMousePos = event->globalPos();
    }
    const int top = (height() - 36) / 2;
    m_previousButton->setGeometry(5, top, 48, 48);
    m_nextButton->setGeometry(width() - 53, top, 48, 48);
    // Each page button shows only while the mouse is within 50 units of its side, over the
    // window's full height.
    m_previousButton->setVisible(QRect(0, 0, 50, height()).contains(event->pos()));
    m_nextButton->setVisible(QRect(width() - 50, 0, 50, height()).contains(event->pos()));
}

void ImagePreviewWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Return presses the tool the keyboard stands on, as in every dialog.
    QBaseDialog::keyPressEvent(event);
}

void ImagePreviewWidget::enterEvent(QEvent *event)
{
    m_toolBarFrame->show();
    m_closeButton->show();
    QBaseDialog::enterEvent(event);
}

void ImagePreviewWidget::leaveEvent(QEvent *event)
{
    // A tool the keyboard stands on stays in sight.
    QWidget *focus = focusWidget();
    if (focus != m_closeButton && !m_toolBarFrame->isAncestorOf(focus)) {
        m_toolBarFrame->hide();
        m_closeButton->hide();
    }
    QBaseDialog::leaveEvent(event);
}

bool ImagePreviewWidget::focusNextPrevChild(bool next)
{
    // Shown before the base class looks for the next widget, since Qt passes over hidden ones when
    // Tab is pressed.
    m_toolBarFrame->show();
    m_closeButton->show();
    return QBaseDialog::focusNextPrevChild(next);
}

void ImagePreviewWidget::resizeEvent(QResizeEvent *event)
{
    placeToolbar();
    // Any change of size centres the picture again and drops a pan, also when full screen is
    // switched on or off.
    m_pictureCentre = contentsRect().center();
    QBaseDialog::resizeEvent(event);
}

void ImagePreviewWidget::onShowFullScreen()
{
    m_fullScreen = !m_fullScreen;
    if (m_fullScreen) {
        // Taken before the window grows, as it is the only record of where to return to.
        m_savedGeometry = geometry();
        m_fullScreenAction->setText(tr("Restore"));
        const QRect area = availableArea();
        setGeometry(0, 0, area.width() + 5, area.height() + 5);
    } else {
        setGeometry(m_savedGeometry);
        m_fullScreenAction->setText(tr("Full screen"));
    }
}

void ImagePreviewWidget::onSaveAs()
{
    // One writer at a time: "Save as" is refused until the last one ends.
    if (m_saving)
        return;
    // A stored picture is often named by its bare file id: the name offered
    // gets the picture's own suffix, so the saved file opens as a picture.
    QString offered = QFileInfo(m_file.isEmpty() ? m_name : m_file).fileName();
    if (QFileInfo(offered).suffix().isEmpty())
        offered += QLatin1Char('.') + QString::fromLatin1(savedSuffix(m_file));
    const QString proposed =
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/') + offered;
    const QString title = tr("Save File");
    QString fileName = saveFileChooser()
        ? saveFileChooser()(this, title, proposed)
        : QFileDialog::getSaveFileName(this, title, proposed, QString());
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    if (!fileName.contains(QLatin1Char('.')))
        fileName += QLatin1String(".png");
    // The format follows the name the user chose, in lower case: photo.JPG is written as jpg.
    const QString format = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1);
    PictureSaveJob::Request request{m_file, m_original, fileName, format.toLower().toLatin1()};
    // Another viewer still writing that very file keeps it: quietly nothing.
    if (!PictureSaveJob::start(std::move(request), this, [this](bool saved) { saveEnded(saved); }))
        return;
    // Set only once the job has been accepted, so a refused one leaves "Save as" enabled;
    // saveEnded clears it.
    m_saving = true;
    m_saveAsAction->setEnabled(false);
    m_saveFailedLabel->hide();
}

void ImagePreviewWidget::saveEnded(bool saved)
{
    m_saving = false;
    m_saveAsAction->setEnabled(true);
    if (!saved) {
        placeToolbar();
        m_saveFailedLabel->show();
        // Raised because it may lie under its siblings. It stays until another picture is set or
        // the next save starts.
        m_saveFailedLabel->raise();
    }
    emit saveFinished(saved);
}

void ImagePreviewWidget::onPageChanged()
{
    // Both buttons share this slot and sender() tells them apart, so a direct call from elsewhere
    // emits nothing.
    if (sender() == m_nextButton)
        emit sgnPreviewChanged(m_name, true);
    else if (sender() == m_previousButton)
        emit sgnPreviewChanged(m_name, false);
}
