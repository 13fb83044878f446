#pragma once

#include <QString>

// What the user is told when the service could not be reached or not be understood, wherever it happens:
// a sign-in request or a page of the browser view.
namespace FailureText {

QString unreachable();
QString untrustedCertificate();
QString unrecognised();
// The service answered with a server error (5xx): nothing the user did.
QString serviceUnavailable();
// The token endpoint refused the client itself (an OAuth error other than a wrong password or code).
QString signInRefused();
// A sign-in would send the user's secrets to an address that is neither https nor this machine.
QString insecureService();

// For a page load that failed with Chromium's network error code (negative, e.g. -102 for a refused
// connection); empty for a navigation that was stopped, replaced or blocked by the client itself, which needs
// no words.
QString forPageLoad(int netError);

} // namespace FailureText
