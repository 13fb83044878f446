/*
 * Moves a zoom factor along a fixed table, after bounded() has brought it into the table's range.
 */
#include "zoomsteps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ZoomSteps {

namespace {
// Must stay ascending: step() takes the first match and bounded() uses both ends as limits.
constexpr std::array levels = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                               1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// Keeps a factor slightly off its level from stepping onto that level: 1.0995 upwards gives 1.25,
// not 1.1.
constexpr double tolerance = 0.001;
} // namespace

double step(double factor, int direction)
{
    factor = bounded(factor);
    if (direction > 0) {
        const auto above =
            std::find_if(levels.begin(), levels.end(), [&](double level) { return level > factor + tolerance; });
        return above == levels.end() ? levels.back() : *above;
    }
    if (direction < 0) {
        const auto below =
            std::find_if(levels.rbegin(), levels.rend(), [&](double level) { return level < factor - tolerance; });
        return below == levels.rend() ? levels.front() : *below;
    }
    return factor;
}

double bounded(double factor)
{
    if (!std::isfinite(factor) || factor <= 0)
        return normal;
    return std::clamp(factor, levels.front(), levels.back());
}

} // namespace ZoomSteps
