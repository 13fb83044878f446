#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QUrl>

// Opens addresses in the desktop's own programs (the browser, the file manager) through xdg-open, with the
// environment the program was started with: what the program sets for itself and its browser engine
// (QT_SCALE_FACTOR, QTWEBENGINE_*) does not reach them.
class DesktopHandOff final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopHandOff)
public:
    // Hand-offs get startEnvironment, taken first thing in main, before the program changes it. Routes
    // QDesktopServices::openUrl for web addresses and local files through open() while it lives.
    explicit DesktopHandOff(const QProcessEnvironment &startEnvironment);
    ~DesktopHandOff() override;

public slots:
    void open(const QUrl &url);

private:
    QProcessEnvironment m_environment;
};
