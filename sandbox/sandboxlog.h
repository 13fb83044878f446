#pragma once

#include <QLoggingCategory>

// The sandbox's own log: each request and each SMS code (info level, off unless enabled).
Q_DECLARE_LOGGING_CATEGORY(lcSandbox)
