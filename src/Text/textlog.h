#ifndef TEXTLOG_H
#define TEXTLOG_H

#include <QLoggingCategory>

// The message views' log; quiet below warnings unless turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcText)

#endif // TEXTLOG_H
