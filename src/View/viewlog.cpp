/*
 * Defines the logging category, with warnings as its lowest level by default.
 */
#include "viewlog.h"

Q_LOGGING_CATEGORY(lcView, "velmor.view", QtWarningMsg)
