#ifndef X11ERRORTRAP_H
#define X11ERRORTRAP_H

typedef struct _XDisplay Display;

// Catches the X errors of the Xlib requests made while it lives. Errors are
// asynchronous, so hasError() syncs with the server before it answers. The
// handler is process-wide; the trap is used on the GUI thread only.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display *display);
    ~X11ErrorTrap();

    X11ErrorTrap(const X11ErrorTrap &) = delete;
    X11ErrorTrap &operator=(const X11ErrorTrap &) = delete;

    bool hasError();
    // The X error code of the first error caught, 0 when none.
    int errorCode();

private:
    Display *m_display;
    void *m_previousHandler;
};

#endif // X11ERRORTRAP_H
