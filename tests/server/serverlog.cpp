/*
 * Defines the log category, whose debug messages are off by default.
 */
#include "serverlog.h"

Q_LOGGING_CATEGORY(lcTestServer, "vel.testserver", QtInfoMsg)
