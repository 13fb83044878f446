#pragma once

#include <cstddef>

// A table of requests is looked up by its kind as an index: each row sits at the index of its own kind, and
// there is one row for each kind up to the last.
template <typename Row, std::size_t Rows, typename Kind>
constexpr bool rowsFollowTheirKinds(const Row (&rows)[Rows], Kind Row::*kind, Kind last)
{
    if (Rows != std::size_t(last) + 1)
        return false;
    for (std::size_t index = 0; index < Rows; ++index) {
        if (std::size_t(rows[index].*kind) != index)
            return false;
    }
    return true;
}
