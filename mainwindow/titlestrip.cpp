#include "titlestrip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

TitleStrip::TitleStrip(QWidget *window, QWidget *strip, const Buttons &buttons)
    : QObject(window)
    , m_window(window)
    , m_strip(strip)
    , m_buttons(buttons)
{
    window->installEventFilter(this);
    strip->installEventFilter(this);
    connect(buttons.minimise, &QPushButton::clicked, window, &QWidget::showMinimized);
    connect(buttons.maximise, &QPushButton::clicked, this, &TitleStrip::toggleMaximised);
    connect(buttons.close, &QPushButton::clicked, this, &TitleStrip::closeClicked);
    connect(new QShortcut(QKeySequence(Qt::Key_F11), window), &QShortcut::activated, this,
            &TitleStrip::toggleFullScreen);
}

void TitleStrip::toggleMaximised()
{
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void TitleStrip::toggleFullScreen()
{
    setPageFullScreen(!m_window->isFullScreen());
}

void TitleStrip::setPageFullScreen(bool on)
{
    if (on == m_window->isFullScreen())
        return;
    if (on)
        m_window->showFullScreen();
    else if (m_maximised)
        m_window->showMaximized();
    else
        m_window->showNormal();
}

// However the state changed (the buttons, the window manager, a restored placement), the button and the
// layout follow it. Full screen keeps the state it left.
void TitleStrip::stateChanged()
{
    if (m_window->isFullScreen() || m_window->isMaximized() == m_maximised)
        return;
    m_maximised = m_window->isMaximized();
    QPushButton *button = m_buttons.maximise;
    // The style sheet draws the button as "maximise" or "restore" from this property.
    button->setProperty("maximized", m_maximised);
    const QString action = m_maximised ? QStringLiteral("还原") : QStringLiteral("最大化");
    button->setToolTip(action);
    button->setAccessibleName(action);
    button->style()->unpolish(button);
    button->style()->polish(button);
    emit maximisedChanged(m_maximised);
}

bool TitleStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip && event->type() == QEvent::MouseButtonDblClick) {
        toggleMaximised();
        return true;
    }
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::WindowStateChange:
        stateChanged();
        return false;
    case QEvent::MouseButtonPress:
        // The window system moves the window where it can (on Wayland a window cannot place itself); a
        // maximised window is dragged by us, so that the first move restores it.
        return m_drag.press(m_window, static_cast<QMouseEvent *>(event), !m_maximised);
    case QEvent::MouseMove:
        if (m_maximised && m_drag.dragging())
            toggleMaximised();
        return m_drag.move(m_window, static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_drag.release();
        return false;
    default:
        return false;
    }
}
