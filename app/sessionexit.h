#pragma once

// How a signed-in session ended, as the session module tells start-up.
namespace SessionExit {

// The server no longer accepts the session.
inline constexpr int sessionEnded = 75;
// The user signed out.
inline constexpr int signedOut = 76;

} // namespace SessionExit
