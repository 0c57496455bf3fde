#ifndef WEBSANDBOX_H
#define WEBSANDBOX_H

#include <QByteArray>
#include <QStringList>

// The web engine ends the whole process when it is started as root with its
// sandbox on. The program turns the sandbox off for root itself, so that
// opening a page never takes the client down.
namespace WebSandbox {

// What the engine is started with: whether the process runs as root, the
// value of QTWEBENGINE_DISABLE_SANDBOX (null when unset), of
// QTWEBENGINE_CHROMIUM_FLAGS, and the program's arguments.
struct Start
{
    bool root = false;
    QByteArray disableVariable;
    QByteArray chromiumFlags;
    QStringList arguments;
};

// True when the engine would refuse to start: root, and neither the
// variable nor a "--no-sandbox" flag turns the sandbox off.
bool mustTurnOff(const Start &start);

// Turns the sandbox off, with a warning, when this process needs it; before
// the web module loads.
void prepare();

} // namespace WebSandbox

#endif // WEBSANDBOX_H
