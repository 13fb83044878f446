#pragma once

class QWidget;

// The shared look of the framed pop-ups: the application style sheet and a soft drop shadow.
namespace FramedLook {

// Sets ":/Resource/qss/mystyle.css" (UTF-8, up to the first NUL) as the widget's style sheet when the
// resource is there and not empty.
void applyStyleSheet(QWidget *widget);
// Offset 0, colour RGB 173, 187, 200, blur 12, on the widget that carries the frame.
void addDropShadow(QWidget *frame);

} // namespace FramedLook
