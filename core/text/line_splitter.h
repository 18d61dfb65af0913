// Where the lines of a text end: CR LF, LF and CR each end a line. A last line without a
// break is still a line; a break at the very end starts no further line. Text may arrive
// in chunks split anywhere, a CR LF among them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstring>

namespace norvale {

class line_splitter {
public:
    // Walks chunk: on_text(piece) for the text of a line, on_break() where a line ends. A
    // line that goes on into the next chunk comes as more than one piece; no piece is empty.
    template <class OnText, class OnBreak>
    void split(QByteArrayView chunk, OnText&& on_text, OnBreak&& on_break);

    // Whole lines, without their breaks: on_line(line) for each line the chunk ends.
    template <class OnLine>
    void feed(QByteArrayView chunk, OnLine&& on_line);
    // The last line, when the text did not end with a break.
    template <class OnLine>
    void finish(OnLine&& on_line);

    // Whether text has come since the last break: the text's last line has no break yet.
    bool line_open() const { return line_open_; }

private:
    QByteArray carry_;        // for feed: the start of a line that an earlier chunk did not end
    bool skip_lf_ = false;    // the previous chunk ended in CR: a leading LF belongs to it
    bool line_open_ = false;  // text since the last break
};

template <class OnText, class OnBreak>
void line_splitter::split(QByteArrayView chunk, OnText&& on_text, OnBreak&& on_break) {
    // An empty chunk may have no data at all, and memchr must not see a null pointer.
    if (chunk.isEmpty()) return;
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    if (skip_lf_) {
        if (*p == '\n') ++p;
        skip_lf_ = false;
    }
    auto find = [end](const char* from, char c) {
        const void* hit = std::memchr(from, c, size_t(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* next_cr = find(p, '\r');
    const char* next_lf = find(p, '\n');
    for (;;) {
        const char* brk = next_cr < next_lf ? next_cr : next_lf;
        if (brk == end) break;
        if (brk > p) on_text(QByteArrayView(p, brk - p));
        on_break();
        line_open_ = false;
        p = brk + 1;
        if (*brk == '\r') {
            if (p == end) {
                skip_lf_ = true;
            } else if (*p == '\n') {
                ++p;
            }
        }
        if (next_cr < p) next_cr = find(p, '\r');
        if (next_lf < p) next_lf = find(p, '\n');
    }
    if (p < end) {
        on_text(QByteArrayView(p, end - p));
        line_open_ = true;
    }
}

template <class OnLine>
void line_splitter::feed(QByteArrayView chunk, OnLine&& on_line) {
    // A line whole in this chunk goes out as it stands; one begun earlier is gathered.
    QByteArrayView whole;
    bool pending = false;
    split(
        chunk,
        [&](QByteArrayView piece) {
            if (!carry_.isEmpty()) {
                carry_.append(piece);
            } else {
                whole = piece;
                pending = true;
            }
        },
        [&] {
            if (!carry_.isEmpty()) {
                on_line(QByteArrayView(carry_));
                carry_.clear();
            } else {
                on_line(pending ? whole : QByteArrayView());
            }
            pending = false;
        });
    if (pending) carry_.append(whole);  // the chunk's last line goes on into the next
}

template <class OnLine>
void line_splitter::finish(OnLine&& on_line) {
    if (!carry_.isEmpty()) on_line(QByteArrayView(carry_));
    carry_.clear();
    skip_lf_ = false;
    line_open_ = false;
}

}  // namespace norvale
