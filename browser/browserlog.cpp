/*
 * Defines the layer's log category with debug messages off by default.
 */
#include "browserlog.h"

Q_LOGGING_CATEGORY(lcBrowserLayer, "verdo.browser.layer", QtInfoMsg)
