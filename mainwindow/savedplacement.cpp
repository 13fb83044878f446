#include "savedplacement.h"

#include "logging.h"
#include "screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

static const QString geometryKey = QStringLiteral("geometry");

SavedPlacement::SavedPlacement(QWidget *window, const QString &filePath)
    : QObject(window)
    , m_window(window)
    , m_filePath(filePath)
{
    window->installEventFilter(this);
}

QRect SavedPlacement::firstPlacement(QSize size, const QRect &available)
{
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
    state.sync();
    if (state.status() != QSettings::NoError)
        qCWarning(lcMainWindow).noquote() << "window state not saved:" << m_filePath;
}

bool SavedPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Hide)
        save();
    return false;
}
