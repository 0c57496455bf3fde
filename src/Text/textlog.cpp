/*
 * Defines the log category; by default it passes messages from info level up.
 */
#include "textlog.h"

Q_LOGGING_CATEGORY(lcText, "velmor.text", QtInfoMsg)
