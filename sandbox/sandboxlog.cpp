/*
 * Defines the sandbox's log category, which by default passes only warnings and worse.
 */
#include "sandboxlog.h"

Q_LOGGING_CATEGORY(lcSandbox, "verdo.sandbox", QtWarningMsg)
