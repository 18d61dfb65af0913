// Converts a large code page 932 text with write_page and copies the same file with a
// plain read and write, flushed and renamed the same way, then prints both throughputs
// and the peak memory as a multiple of the input size.
//
// bench_write_page [MiB] [folder]     (defaults: 256 MiB, the system's temporary folder)

#include "core/page_writer.h"

#include <sys/resource.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace norvale;

namespace {

// Lines of 10 to 60 characters of kana and kanji with some ASCII, about 17 % empty.
void generate(const QString& path, qint64 target_bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
        std::exit(1);
    }
    const QByteArray kana_kanji[] = {"\x82\xA0", "\x82\xA2", "\x82\xA4", "\x83\x41", "\x83\x43",
                                     "\x8A\xBF", "\x8E\x9A", "\x95\xB6", "\x8F\x91", "\x81\x42"};
    std::mt19937 rng(932);
    QByteArray buffer;
    qint64 written = 0;
    while (written < target_bytes) {
        buffer.clear();
        while (buffer.size() < (1 << 20)) {
            if (rng() % 100 < 17) {
                buffer += "\r\n";
                continue;
            }
            const int chars = 10 + rng() % 51;
            for (int i = 0; i < chars; ++i) {
                if (rng() % 8 == 0) {
                    buffer += char('a' + rng() % 26);
                } else {
                    buffer += kana_kanji[rng() % std::size(kana_kanji)];
                }
            }
            buffer += "\r\n";
        }
        out.write(buffer);
        written += buffer.size();
    }
}

bool plain_copy(const QString& from, const QString& to) {
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (out.write(chunk.constData(), n) != n) return false;
    }
    return out.commit();
}

double peak_rss_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 256;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    QTemporaryDir dir(base + "/norvale-bench-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(base));
        return 1;
    }
    const QString input = dir.filePath("input.txt");
    generate(input, mib << 20);
    const double input_size = double(QFile(input).size());
    const double rss_before = peak_rss_bytes();

    const std::array<QByteArray, 5> colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
    double page_seconds = 1e9;
    double copy_seconds = 1e9;
    double page_peak = 0;
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (auto error = write_page(input, dir.filePath("page.htm"), html_version::html401,
                                    break_kind::markers, colors, "bench")) {
            std::fprintf(stderr, "write_page failed\n");
            return 1;
        }
        page_seconds = std::min(page_seconds, timer.nsecsElapsed() / 1e9);
        page_peak = peak_rss_bytes();

        timer.restart();
        if (!plain_copy(input, dir.filePath("copy.txt"))) {
            std::fprintf(stderr, "copy failed\n");
            return 1;
        }
        copy_seconds = std::min(copy_seconds, timer.nsecsElapsed() / 1e9);
    }

    const double mb = input_size / (1 << 20);
    const double ratio = page_seconds / copy_seconds;
    const double memory = page_peak / input_size;
    std::printf("input: %.0f MiB of code page 932 text\n", mb);
    std::printf("write_page: %.3f s, %.0f MiB/s\n", page_seconds, mb / page_seconds);
    std::printf("plain copy: %.3f s, %.0f MiB/s\n", copy_seconds, mb / copy_seconds);
    std::printf("time ratio write_page / copy: %.2f (target at most 1.50)\n", ratio);
    std::printf("peak memory: %.2f x input (before conversion %.2f x; target at most 2.20)\n",
                memory, rss_before / input_size);
    const bool met = ratio <= 1.5 && memory <= 2.2;
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 2;
}
