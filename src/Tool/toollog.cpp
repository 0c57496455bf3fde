/*
 * Defines the category velmor.tool, which by default passes warnings and graver messages.
 */
#include "toollog.h"

Q_LOGGING_CATEGORY(lcTool, "velmor.tool", QtWarningMsg)
