#ifndef SERVERLOG_H
#define SERVERLOG_H

#include <QLoggingCategory>

// Packet traffic of the test server; enable with QT_LOGGING_RULES="vel.testserver.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTestServer)

#endif // SERVERLOG_H
