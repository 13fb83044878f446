#pragma once

#include <QByteArray>

// What the session service tells the main window after it has stored new session data.
// The main window implements it and registers itself in GlobalData::m_pMainWindow.
class SessionView
{
public:
    enum class TipPicture { ServiceQr, WeChat, AppQr };

    virtual ~SessionView() = default;

    virtual void showUserInfo() = 0;
    virtual void fillAccountSetCombo() = 0;
    virtual void buildLeftMenu() = 0;
    virtual void refreshAfterAccountSwitch() = 0;
    virtual void setTipPicture(TipPicture which, const QByteArray &picture) = 0;
    // The news check says the service has news to show.
    virtual void showNews() = 0;
};
