// Helpers shared by the fuzz targets: reading an input as choices and a text.
#pragma once

#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace norvale::fuzzing {

// Takes leading bytes of the input as choices; what remains is the text.
class fuzz_input {
public:
    fuzz_input(const std::uint8_t* data, std::size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(qsizetype(size)) {}

    std::uint8_t take_byte() {
        if (used_ >= size_) return 0;
        return std::uint8_t(data_[used_++]);
    }
    QByteArrayView rest() const { return QByteArrayView(data_ + used_, size_ - used_); }

private:
    const char* data_;
    qsizetype size_;
    qsizetype used_ = 0;
};

// Chunk lengths from a seed: below 128, every chunk is seed + 1 bytes long (so a seed
// file can put a break or half a character at a chunk's end); from 128 on, mostly small
// and now and then large lengths, empty chunks among them.
class chunk_lengths {
public:
    explicit chunk_lengths(std::uint8_t seed) : fixed_(seed < 128 ? seed + 1 : 0), state_(seed) {}
    qsizetype next(qsizetype left) {
        if (fixed_ > 0) return fixed_ > left ? left : fixed_;
        state_ = state_ * 1103515245u + 12345u;
        const std::uint32_t r = state_ >> 8;
        const qsizetype n = (r & 7) == 0 ? qsizetype(r % 65536) : qsizetype(r % 8);
        return n > left ? left : n;
    }

private:
    qsizetype fixed_;
    std::uint32_t state_;
};

// Stops the run the way libFuzzer reports: with a crash that names the broken property.
[[noreturn]] inline void broken(const char* property) {
    std::fprintf(stderr, "broken: %s\n", property);
    std::abort();
}

}  // namespace norvale::fuzzing
