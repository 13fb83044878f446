/*
 * Shrinks the window first, so that each clamp's lower limit cannot exceed its upper one.
 */
#include "screenfit.h"

#include <algorithm>

QRect fitIntoScreen(const QRect &window, const QRect &available)
{
    if (available.isEmpty())
        return window;
    QRect fitted(window.topLeft(), window.size().boundedTo(available.size()));
    // On a 1920 wide screen at 0, an 800 wide window gets at most 1919 - 800 + 1 = 1120.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}
