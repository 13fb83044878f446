#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWebEngineNotification;
class QWebEngineProfile;

// Process-wide browser settings. The setters only record values; they take effect on the one shared profile
// when the first BrowserView is created, which is also when the browser engine starts, so nothing of the engine
// runs before a view exists. Values set after that are ignored.
class BrowserSettings
{
public:
    BrowserSettings() = delete;

    // The two paths are used only when what they name exists; otherwise Qt's installed files serve.
    static void setResourceDirectoryPath(const QString &path);
    static void setLocalesDirectoryPath(const QString &path);
    static void setUserAgent(const QString &agent);
    static void setLocale(const QString &locale);
    static void setAcceptLanguageList(const QString &languages);
    // Folder of the persistent profile's caches: the HTTP cache ("Cache"), "GPUCache". Without it the profile
    // keeps everything in memory.
    static void setCachePath(const QString &path);
    // Folder of the profile's cookies and storage, which must outlive an emptied cache; without it they live in
    // the cache path.
    static void setStoragePath(const QString &path);
    // Spell checking of the pages' text fields in languages ("en-US"), from the engine's dictionaries
    // (<language>.bdic) in folder; a folder named by QTWEBENGINE_DICTIONARIES_PATH is used instead. Languages
    // without a dictionary are left out, and without any the pages are not checked.
    static void setSpellCheck(const QString &folder, const QStringList &languages);
    // Pages composited by the processor instead of through OpenGL: for machines whose OpenGL is drawn by the
    // processor anyway. The program then needs no shared OpenGL context.
    static void setSoftwareCompositing(bool software);

    // Starts the engine now, with the values set so far, rather than when the first view is created: a few
    // hundred milliseconds of the GUI thread that a program can spend while it waits for its user anyway.
    static void startEngine();

    // Who shows the pages' notifications (Notification API) once the permission is granted; an empty one
    // drops them.
    using NotificationPresenter = std::function<void(std::unique_ptr<QWebEngineNotification>)>;
    static void setNotificationPresenter(const NotificationPresenter &presenter);

private:
    friend class BrowserView;
    static QWebEngineProfile *sharedProfile();
};
