// How the page writer reads a text's body: a small first chunk, so that the first of the
// page is soon written and the larger chunks' memory is first touched while pages are
// being written, then each chunk four times larger than the last, up to a largest.
#pragma once

#include <QtGlobal>
#include <algorithm>

namespace norvale::body_chunks {

constexpr qsizetype first = 256 << 10;
constexpr qsizetype largest = 2 << 20;

constexpr qsizetype after(qsizetype size) {
    return std::min(size * 4, largest);
}

// Where chunk k (from 0) ends, counted from the body's start.
constexpr qint64 end_of(int k) {
    qint64 end = 0;
    qsizetype size = first;
    for (int i = 0; i <= k; ++i, size = after(size))
        end += size;
    return end;
}

// How many chunks a body of size bytes is read in (the reading that finds its end aside).
constexpr int count(qint64 size) {
    int k = 0;
    while (end_of(k) < size)
        ++k;
    return size > 0 ? k + 1 : 0;
}

}  // namespace norvale::body_chunks
