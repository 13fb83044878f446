#include "programlook.h"

#include <QApplication>
#include <QStyleHints>
#include <QToolTip>

namespace ProgramLook {

namespace {

// The program's green, dark enough for white text on it and for green text on white (4.8:1).
const QColor green(0, 132, 60);

void setGroup(QPalette &palette, QPalette::ColorGroup group, const QColor &text, const QColor &placeholder,
              const QColor &field, const QColor &highlight)
{
    const QColor window(239, 239, 239);
    palette.setColor(group, QPalette::Window, window);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, field);
    palette.setColor(group, QPalette::AlternateBase, QColor(247, 247, 247));
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::PlaceholderText, placeholder);
    palette.setColor(group, QPalette::Button, window);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::BrightText, Qt::white);
    palette.setColor(group, QPalette::Light, Qt::white);
    palette.setColor(group, QPalette::Midlight, QColor(202, 202, 202));
    palette.setColor(group, QPalette::Mid, QColor(184, 184, 184));
    palette.setColor(group, QPalette::Dark, QColor(159, 159, 159));
    palette.setColor(group, QPalette::Shadow, QColor(51, 51, 51));
    palette.setColor(group, QPalette::Highlight, highlight);
    palette.setColor(group, QPalette::HighlightedText, Qt::white);
    palette.setColor(group, QPalette::Link, QColor(0, 107, 49));
    palette.setColor(group, QPalette::LinkVisited, QColor(91, 42, 134));
    palette.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(group, QPalette::ToolTipText, QColor(30, 30, 30));
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    palette.setColor(group, QPalette::Accent, highlight);
#endif
}

} // namespace

QPalette palette()
{
    QPalette palette;
    const QColor text(30, 30, 30);
    // Placeholders stay 5.7:1 on white and 5:1 on the window colour.
    const QColor placeholder(102, 102, 102);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        setGroup(palette, group, text, placeholder, Qt::white, green);
    const QColor disabledText(138, 138, 138);
    setGroup(palette, QPalette::Disabled, disabledText, disabledText, QColor(239, 239, 239), QColor(145, 145, 145));
    return palette;
}

void apply()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Also what the window frames and Qt's own dialogs follow where the desktop lets a program choose.
    QGuiApplication::styleHints()->setColorScheme(Qt::ColorScheme::Light);
#endif
    // A palette with every role set also replaces the theme's palettes per widget class (labels, line
    // edits, buttons), and a later change of the desktop's theme no longer reaches it.
    QApplication::setPalette(palette());
    QToolTip::setPalette(palette());
}

} // namespace ProgramLook
