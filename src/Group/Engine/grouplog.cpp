/*
 * Defines the log category once for the sources that declare it.
 */
#include "grouplog.h"

Q_LOGGING_CATEGORY(lcGroup, "velmor.group", QtWarningMsg)
