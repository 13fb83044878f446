#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class QFont;
class QWidget;

// WCAG 2 contrast of the texts a window draws, read from its pixels.
namespace TextContrast {

// Ratio of the relative luminances of two opaque colours, (L1 + 0.05) / (L2 + 0.05), from 1 to 21.
double ratio(const QColor &a, const QColor &b);
// The contrast of what a picture of one text shows: the most frequent colour is the background, the colour
// farthest from it (by contrast) the text. 1 for a plain picture.
double ofPicture(const QImage &picture);
// The ratio a text in this font needs: 3 for large text (18 pt, or 14 pt bold), else 4.5.
double required(const QFont &font);

struct Reading
{
    QString widget; // objectName and text
    double ratio;
    double required;
};
// Every visible and enabled text of the window's own widgets (not those of its child windows): labels,
// buttons (without their icons, check marks and focus frames), line edits (their text, else their
// placeholder) and combo boxes (their edit field), each read on the grab of the whole window, where its
// background really is. Disabled controls are left out, as WCAG leaves them out.
QList<Reading> readWindow(QWidget *window);

} // namespace TextContrast
