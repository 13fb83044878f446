#pragma once

#include <QString>

// The desktop's notification service may render a body as markup (<b>, <i>, <u>, <a href>, <img src>): a
// name or text that came from a server or a page goes into a body only through this, so it shows as written
// and never links or fetches anything.
QString notificationBody(const QString &plainText);
