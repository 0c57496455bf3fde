#ifndef PLATFORMLOG_H
#define PLATFORMLOG_H

#include <QLoggingCategory>

// The desktop services' log: the single instance, modules, hot keys.
// Quiet below warnings unless turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

#endif // PLATFORMLOG_H
