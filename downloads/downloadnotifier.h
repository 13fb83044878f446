#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QSystemTrayIcon;

// Opens the folder that holds filePath in the desktop's file manager.
void openContainingFolder(const QString &filePath);

// Tells the desktop that a download finished, naming the file; clicking the notice opens the folder that holds
// it. The desktop's notification service (org.freedesktop.Notifications on the session bus) shows the notice
// where one answers; otherwise the tray icon's message does. Other notices of the program go the same way.
class DownloadNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadNotifier)
public:
    explicit DownloadNotifier(QObject *parent = nullptr);

    // The fallback where no notification service answers; without one there is no notice.
    void setTrayIcon(QSystemTrayIcon *trayIcon);
    void notifyFinished(const QString &filePath);
    // The same notice for a file the program saved itself, under its own summary.
    void notifySaved(const QString &filePath, const QString &summary);
    // A notice with the program's name and icon; text shows as written (never as markup), and clicked runs
    // when the user clicks it (action names the click where the desktop shows it).
    void notify(const QString &summary, const QString &text, const QString &action,
                const std::function<void()> &clicked);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void showInTray(const QString &summary, const QString &text, const std::function<void()> &clicked);

    QPointer<QSystemTrayIcon> m_trayIcon;
    // What a click does, for the notices the service still shows, by notice id.
    QHash<uint, std::function<void()>> m_clickActions;
    std::function<void()> m_trayClicked;
};
