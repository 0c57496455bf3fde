#ifndef X11CAPTURE_H
#define X11CAPTURE_H

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class QScreen;

// What a screen capture needs from the X server: the screens' pictures, the
// frames of the windows on them and full-screen panels above everything.
// Under Wayland (even through XWayland, whose root shows nothing) and on
// other platforms capture is not available.
class X11Capture
{
public:
    static bool isAvailable();

    // Viewable top-level windows' frames in desktop units, front to back,
    // each frame once; the windows listed in excluded are left out.
    static QList<QRect> windowFrames(const QList<WId> &excluded = {});

    // The whole screen with its device pixel ratio set, so a dense screen
    // keeps all its pixels; null when it cannot be read.
    static QPixmap screenPicture(QScreen *screen);

    // Turns the widget into a frameless panel over the whole screen that
    // stays above every window and bypasses the window manager, and shows it.
    static void showPanel(QWidget *panel, QScreen *screen);

    // Sends the keyboard, and the mouse when withMouse, to the panel only:
    // clicks on other windows, even ones above the panel, reach the capture,
    // while the panel's own tool bars still get theirs.
    static void grabInput(QWidget *panel, bool withMouse);
    static void releaseInput(QWidget *panel, bool withMouse);
};

#endif // X11CAPTURE_H
