/*
 * Defines the log category that the rest of the chat engine writes to.
 */
#include "chatlog.h"

Q_LOGGING_CATEGORY(lcChat, "velmor.chat", QtWarningMsg)
