/*
 * Defines the network log category with warnings as its default threshold.
 */
#include "networklog.h"

Q_LOGGING_CATEGORY(lcNetwork, "velmor.network", QtWarningMsg)
