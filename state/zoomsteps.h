#pragma once

// The page zoom levels offered by Ctrl+= / Ctrl+- and Ctrl+wheel, as in desktop browsers (25 % to 500 %).
namespace ZoomSteps {

inline constexpr double normal = 1.0;

// The next level above (direction > 0) or below (direction < 0) factor; the same level at either end. A factor
// between two levels moves to the neighbouring one in that direction.
double step(double factor, int direction);
// factor brought into the offered range; anything unreadable (not a number, zero, negative) is normal.
double bounded(double factor);

} // namespace ZoomSteps
