/*
 * Defines the transfer log category, with warnings as its default threshold.
 */
#include "transferlog.h"

Q_LOGGING_CATEGORY(lcTransfer, "velmor.transfer", QtWarningMsg)
