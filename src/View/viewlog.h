#ifndef VIEWLOG_H
#define VIEWLOG_H

#include <QLoggingCategory>

// The lists' and message views' log (View/ and Text/); quiet below warnings
// unless turned on by rules.
Q_DECLARE_LOGGING_CATEGORY(lcView)

#endif // VIEWLOG_H
