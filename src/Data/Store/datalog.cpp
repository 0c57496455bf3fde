/*
 * Defines the velmor.data category, through which FaceStore reports a failed open.
 */
#include "datalog.h"

Q_LOGGING_CATEGORY(lcData, "velmor.data", QtWarningMsg)
