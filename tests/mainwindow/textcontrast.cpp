/*
 * Measures how well each text in a window stands out by taking one grab of the window and cutting
 * it up. For each widget, readWindow finds its text and the rectangle it is drawn in, scales that
 * rectangle to the grab's pixels, and passes the cut-out to ofPicture. The colours are thus the
 * ones really painted, not those of a palette or style sheet. The threshold comes separately, from
 * the widget's font, and comparing the two is left to the caller.
 */
#include "textcontrast.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <cmath>

namespace TextContrast {

namespace {

// Undoes the sRGB transfer curve for one channel from 0 to 1: 0.5 becomes about 0.214.
double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// An empty result makes readWindow skip the widget, which is how labels showing a picture and
// unhandled widget types drop out.
QString textOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    return {};
}

// Where the widget draws its text, in its own coordinates: icons and check marks left out.
QRect textArea(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        // The style computes the field from the option, not the widget, so size and state must be
        // copied in first.
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.currentText = combo->currentText();
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    }
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(widget);
        option.text = textOf(widget);
        const auto element =
            qobject_cast<QCheckBox *>(widget) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        return widget->style()->subElementRect(element, &option, widget);
    }
    if (auto *tool = qobject_cast<QToolButton *>(widget); tool && !tool->icon().isNull()) {
        const int lineHeight = tool->fontMetrics().height();
        if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
            return QRect(0, tool->height() - lineHeight - 1, tool->width(), lineHeight);
        // The icon sits at the left, as far from the edge as from the top; the text follows it.
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
            // With a height of 32 and a 16 by 16 icon, the text starts at 8 + 16 + 4 = 28.
            const int iconEnd = (tool->height() - tool->iconSize().height()) / 2 + tool->iconSize().width() + 4;
            return tool->rect().adjusted(iconEnd, 0, 0, 0);
        }
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->contentsRect();
    // Without the frame that shows the keyboard focus.
    if (qobject_cast<QPushButton *>(widget))
        return widget->rect().adjusted(2, 2, -2, -2);
    return widget->rect();
}

} // namespace

double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double ofPicture(const QImage &picture)
{
    // In this format each pixel is one QRgb, which the cast of the scan line below relies on.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            ++counts[line[x]];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // Smoothed glyph edges lie between text and background, so they lose to the full text colour:
    // mostly white with some grey and black gives 21.
    double farthest = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        farthest = std::max(farthest, ratio(QColor(background), QColor(it.key())));
    return farthest;
}

double required(const QFont &font)
{
    // QFontInfo gives points even for a font sized in pixels, where QFont's own point size is -1.
    const double points = QFontInfo(font).pointSizeF();
    const bool large = points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
    return large ? 3.0 : 4.5;
}

QList<Reading> readWindow(QWidget *window)
{
    const QImage grab = window->grab().toImage();
    const double scale = grab.devicePixelRatio();
    QList<Reading> readings;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const QString text = textOf(widget);
        if (text.trimmed().isEmpty() || !widget->isVisible() || !widget->isEnabled() || widget->window() != window)
            continue;
        const QRect area = textArea(widget).translated(widget->mapTo(window, QPoint(0, 0)));
        // The grab is in device pixels: at scale 1.5, a width of 101 becomes 152.
        const QRect pixels(std::lround(area.x() * scale), std::lround(area.y() * scale),
                           std::lround(area.width() * scale), std::lround(area.height() * scale));
        // QImage::copy takes a null rectangle to mean the whole image, which would measure the
        // entire window.
        if (pixels.isEmpty())
            continue;
        readings.append(
            {widget->objectName() + " \"" + text + '"', ofPicture(grab.copy(pixels)), required(widget->font())});
    }
    return readings;
}

} // namespace TextContrast
