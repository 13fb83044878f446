#pragma once

#include <QLoggingCategory>

// The browser layer's own category, apart from the application's "verdo.browser" one so that the layer
// stays free of the product's code.
Q_DECLARE_LOGGING_CATEGORY(lcBrowserLayer)
