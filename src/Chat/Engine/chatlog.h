#ifndef CHATLOG_H
#define CHATLOG_H

#include <QLoggingCategory>

// The chat engine's log; quiet below warnings unless turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcChat)

#endif // CHATLOG_H
