#ifndef TRANSFERLOG_H
#define TRANSFERLOG_H

#include <QLoggingCategory>

// File-server transfers' log: uploads and downloads refused or failed.
// Quiet below warnings unless turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcTransfer)

#endif // TRANSFERLOG_H
