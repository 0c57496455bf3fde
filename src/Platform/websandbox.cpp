/*
 * Turns the web engine's sandbox off through the environment when a root process would need it.
 * prepare() collects the process state into a Start, and mustTurnOff() decides from that alone,
 * changing nothing.
 */
#include "websandbox.h"

#include "platformlog.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

const char DisableVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
const char NoSandbox[] = "--no-sandbox";

} // namespace

namespace WebSandbox {

bool mustTurnOff(const Start &start)
{
    if (!start.root || !start.disableVariable.isNull())
        return false;
    // Whole words are compared, so a longer flag that merely begins the same does not count;
    // simplified() reduces runs of whitespace to the single spaces split on.
    const QList<QByteArray> flags = start.chromiumFlags.simplified().split(' ');
    return !flags.contains(NoSandbox) && !start.arguments.contains(QLatin1String(NoSandbox));
}

void prepare()
{
    Start start;
    start.root = ::geteuid() == 0;
    if (qEnvironmentVariableIsSet(DisableVariable))
        start.disableVariable = qgetenv(DisableVariable);
    start.chromiumFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    start.arguments = QCoreApplication::arguments();
    if (!mustTurnOff(start))
        return;
    qputenv(DisableVariable, "1");
    qCWarning(lcPlatform) << "running as root: web pages are shown without the web engine's sandbox";
}

} // namespace WebSandbox
