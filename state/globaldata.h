#pragma once

#include <QObject>
#include <QString>

class SingleInstance;

// The program's settings and the flags of this run that start-up and the login dialog share. The constructor
// loads the local settings file, saveSettings() writes it. What a signed-in session knows is not here: the
// session's service holds it (SessionState).
class GlobalData
{
public:
    // dataDir holds the settings file; start-up passes AppPaths::dataDir().
    explicit GlobalData(const QString &dataDir);
    ~GlobalData();
    GlobalData(const GlobalData &) = delete;
    GlobalData &operator=(const GlobalData &) = delete;

    void saveSettings();
    // The user signed out: no automatic sign-in from now on, the remembered password is forgotten (the user
    // name and the choice to remember stay), and the settings are saved.
    void forgetSignIn();
    QString settingsFilePath() const;
    // The settings file was read at start, or saved since.
    bool settingsLoaded() const { return m_bSettingsLoaded; }

    // The server ended the last session of this run (never saved): the login dialog says so and signs in
    // only when the user asks, whatever the settings say.
    bool m_bSessionEnded = false;
    // After the server ended a session, the remembered password may sign in once more by itself (never saved).
    bool m_bSignInAgainAfterEnd = false;
    // The desktop session's auto-start signed in by itself and the user chose to start in the tray (never saved):
    // the main window waits there.
    bool m_bStartInTray = false;
    // The user signed out in this run (never saved): the login dialog offers the password page with the name.
    bool m_bSignedOut = false;
    QString m_styleSheet;
    // The "downfoler" setting; empty for the desktop's download folder. No folder is made for it in advance.
    QString m_downloadFolder;
    bool m_bRememberPwd = false;
    bool m_bAutoLogin = false;
    bool m_bShowFloat = false;
    QString m_userName;
    QString m_password;
    // The page zoom the user chose in the main window ("zoom" in the settings file, absent at 100 %).
    double m_zoomFactor = 1.0;
    QString m_version;
    // Tells the main window when a later start asks it back.
    SingleInstance *m_pSingleInstance = nullptr;

private:
    void removeSaveLeftovers() const;
    // The sealed password for "p": empty unless the user asked to remember it and a key could be stored, and
    // until the seal of a new password is there.
    QString rememberedPassword();
    void loadSettings();
    void loadStyleSheet();

    QString m_dataDir;
    bool m_bSettingsLoaded = false;
    // The sealed form of m_password as read or last sealed, and the password it seals.
    QString m_sealedPassword;
    QString m_sealedFrom;
    bool m_sealing = false;
    // Receives the keyring's answers; none arrives once the settings are gone.
    QObject m_sealContext;
};
