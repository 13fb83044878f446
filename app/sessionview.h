#pragma once

#include <QByteArray>

// What the session service tells the main window after it has stored new session data.
// The main window implements it and registers itself in GlobalData::m_pMainWindow.
class SessionView
{
public:
    enum class TipPicture { ServiceQr, WeChat, AppQr };
    // The session's exit code when it ended because the server no longer accepts it.
    static constexpr int sessionEndedExitCode = 75;
    // The session's exit code when the user signed out.
    static constexpr int signedOutExitCode = 76;

    virtual ~SessionView() = default;

    virtual void showUserInfo() = 0;
    virtual void fillAccountSetCombo() = 0;
    virtual void buildLeftMenu() = 0;
    virtual void refreshAfterAccountSwitch() = 0;
    virtual void setTipPicture(TipPicture which, const QByteArray &picture) = 0;
    // The news check says the service has news to show.
    virtual void showNews() = 0;
    // Requests the session cannot do without are failing and being retried (true), or all went through again.
    virtual void showConnecting(bool connecting) = 0;
    // A switch of the account set failed; the server's current set is unchanged.
    virtual void accountSwitchFailed() = 0;
    // The server keeps refusing the refresh token: the session is over and the user has to sign in again.
    virtual void endSession() = 0;
};
