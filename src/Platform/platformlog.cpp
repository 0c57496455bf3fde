/*
 * Holds the one definition of the category that the header declares.
 */
#include "platformlog.h"

Q_LOGGING_CATEGORY(lcPlatform, "velmor.platform", QtWarningMsg)
