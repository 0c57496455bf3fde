#ifndef NETWORKLOG_H
#define NETWORKLOG_H

#include <QLoggingCategory>

// The command connection's and the session's log: connections made, lost
// and refused, server errors. Quiet below warnings unless turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)

#endif // NETWORKLOG_H
