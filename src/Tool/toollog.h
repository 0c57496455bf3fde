#ifndef TOOLLOG_H
#define TOOLLOG_H

#include <QLoggingCategory>

// The tool windows' log (profile, favourites); quiet below warnings unless
// turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcTool)

#endif // TOOLLOG_H
