#pragma once

#include <QString>

// What the user is told when the service could not be reached or not be understood, wherever it happens:
// a sign-in request or a page of the browser view.
namespace FailureText {

QString unreachable();
QString untrustedCertificate();
QString unrecognised();

// For a page load that failed with Chromium's network error code (negative, e.g. -102 for a refused
// connection); empty for a navigation that was stopped, replaced or blocked by the client itself, which needs
// no words.
QString forPageLoad(int netError);

} // namespace FailureText
