/*
 * Follows one window through an event filter and keeps its geometry, as the byte blob Qt makes of
 * it, under a single key of an INI file. Moves, resizes and state changes of the visible window
 * restart a timer that saves when it runs out, while hiding and the program's end save directly.
 * Restoring reads the same key and falls back to a centred placement when there is nothing usable.
 */
#include "savedplacement.h"

#include "logging.h"
#include "screenfit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

static const QString geometryKey = QStringLiteral("geometry");
constexpr int settleMs = 500;

SavedPlacement::SavedPlacement(QWidget *window, const QString &filePath)
    : QObject(window)
    , m_window(window)
    , m_filePath(filePath)
{
    // Starting a running timer begins its countdown again, so the save comes 500 ms after the last
    // change of a drag.
    m_saveLater.setSingleShot(true);
    m_saveLater.setInterval(settleMs);
    connect(&m_saveLater, &QTimer::timeout, this, &SavedPlacement::save);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SavedPlacement::save);
    window->installEventFilter(this);
}

QRect SavedPlacement::firstPlacement(QSize size, const QRect &available)
{
    // In an available area of 1920 by 1040 at 0,0, a window of 800 by 600 is moved to 560,220
    // before the fit.
    QRect centred(QPoint(), size);
    centred.moveCenter(available.center());
    return fitIntoScreen(centred, available);
}

void SavedPlacement::restore()
{
    const QByteArray saved = QSettings(m_filePath, QSettings::IniFormat).value(geometryKey).toByteArray();
    // Qt brings a saved place that lies off every screen of today back onto the primary one.
    if (!saved.isEmpty() && m_window->restoreGeometry(saved))
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(firstPlacement(m_window->size(), screen->availableGeometry()));
}

void SavedPlacement::save() const
{
    QSettings state(m_filePath, QSettings::IniFormat);
    state.setValue(geometryKey, m_window->saveGeometry());
    // Writes the file now: the status read next then tells whether the writing worked.
    state.sync();
    if (state.status() != QSettings::NoError)
        qCWarning(lcMainWindow).noquote() << "window state not saved:" << m_filePath;
}

bool SavedPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Hide:
        // The save below covers the pending one.
        m_saveLater.stop();
        save();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // Only what the window does on the screen: a placement restored before the first show is saved already.
        if (m_window->isVisible())
            m_saveLater.start();
        break;
    default:
        break;
    }
    return false;
}
