#include "logging.h"

Q_LOGGING_CATEGORY(lcApp, "verdo.app")
Q_LOGGING_CATEGORY(lcLogin, "verdo.login")
Q_LOGGING_CATEGORY(lcService, "verdo.service")
Q_LOGGING_CATEGORY(lcBrowser, "verdo.browser")
Q_LOGGING_CATEGORY(lcMainWindow, "verdo.mainwindow")
Q_LOGGING_CATEGORY(lcDownloads, "verdo.downloads")
Q_LOGGING_CATEGORY(lcDialogs, "verdo.dialogs")
