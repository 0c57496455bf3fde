#ifndef GROUPLOG_H
#define GROUPLOG_H

#include <QLoggingCategory>

// The group lists' log; quiet below warnings unless turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcGroup)

#endif // GROUPLOG_H
