/*
 * Routes Xlib errors to one static handler that keeps the first code and lets the program go on.
 * The destructor syncs before it restores the old handler, so late errors of the trapped requests
 * still land here.
 */
#include "x11errortrap.h"

#include <X11/Xlib.h>

namespace {

int s_firstError = 0;

int trapError(Display *, XErrorEvent *event)
{
    if (s_firstError == 0)
        s_firstError = event->error_code;
    return 0;
}

} // namespace

X11ErrorTrap::X11ErrorTrap(Display *display)
    : m_display(display)
{
    // Errors of earlier requests belong to whoever made them.
    XSync(m_display, False);
    s_firstError = 0;
    m_previousHandler = reinterpret_cast<void *>(XSetErrorHandler(trapError));
}

X11ErrorTrap::~X11ErrorTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previousHandler));
}

bool X11ErrorTrap::hasError()
{
    return errorCode() != 0;
}

int X11ErrorTrap::errorCode()
{
    XSync(m_display, False);
    return s_firstError;
}
