#ifndef DATALOG_H
#define DATALOG_H

#include <QLoggingCategory>

// The directory's and the other lists' log; quiet below warnings unless
// turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcData)

#endif // DATALOG_H
