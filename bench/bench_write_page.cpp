// Converts a large text with write_page and copies the same file with a plain read and
// write, flushed and renamed the same way, for a code page 932 text and the same text in
// UTF-8, in the given folder and in memory (/dev/shm). Prints the throughputs, each
// conversion's time as a multiple of its copy's, and the peak memory as a multiple of the
// input size.
//
// bench_write_page [MiB] [folder]     (defaults: 256 MiB, the system's temporary folder)

#include "core/cp932.h"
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

// Lines of 10 to 60 characters of kana and kanji with some ASCII, about 17 % empty,
// written as code page 932 to cp932_path and as UTF-8 to utf8_path.
void generate(const QString& cp932_path, const QString& utf8_path, qint64 target_bytes) {
    QFile cp932(cp932_path), utf8(utf8_path);
    if (!cp932.open(QIODevice::WriteOnly) || !utf8.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(cp932_path));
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
        cp932.write(buffer);
        utf8.write(decode_cp932(buffer).toUtf8());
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

struct timing {
    double page_seconds = 1e9;
    double copy_seconds = 1e9;
};

// The best of three rounds of converting and of copying input, alternating.
timing measure(const QString& input, const QString& folder) {
    const std::array<QByteArray, 5> colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
    timing t;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        // With progress reported and the stop checked, as the window runs it.
        work_progress progress;
        if (write_page(input, folder + "/page.htm", html_version::html401, break_kind::markers,
                       colors, page_title::first_line(false), &progress)) {
            std::fprintf(stderr, "write_page failed\n");
            std::exit(1);
        }
        t.page_seconds = std::min(t.page_seconds, timer.nsecsElapsed() / 1e9);
        timer.restart();
        if (!plain_copy(input, folder + "/copy.txt")) {
            std::fprintf(stderr, "copy failed\n");
            std::exit(1);
        }
        t.copy_seconds = std::min(t.copy_seconds, timer.nsecsElapsed() / 1e9);
    }
    QFile::remove(folder + "/page.htm");
    QFile::remove(folder + "/copy.txt");
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 256;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    QStringList bases{base};
    if (QDir("/dev/shm").exists() && QDir(base).canonicalPath() != QStringLiteral("/dev/shm")) {
        bases << QStringLiteral("/dev/shm");
    }

    bool met = true;
    double worst_memory = 0;
    for (const QString& folder : bases) {
        QTemporaryDir dir(folder + "/norvale-bench-XXXXXX");
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot create a folder in %s\n", qPrintable(folder));
            return 1;
        }
        generate(dir.filePath("cp932.txt"), dir.filePath("utf8.txt"), mib << 20);
        const bool in_memory = QDir(folder).canonicalPath() == QStringLiteral("/dev/shm");
        std::printf("== %s%s\n", qPrintable(folder), in_memory ? " (in memory)" : "");
        // Targets: code page 932 at most 1.3x a copy on disk and 1.8x in memory; UTF-8
        // at most 3.0x in memory.
        const struct {
            const char* what;
            const char* file;
            double target;
        } rows[] = {
            {"code page 932", "cp932.txt", in_memory ? 1.8 : 1.3},
            {"UTF-8", "utf8.txt", in_memory ? 3.0 : 0},
        };
        for (const auto& r : rows) {
            const QString input = dir.filePath(r.file);
            const double size = double(QFile(input).size());
            const timing t = measure(input, dir.path());
            const double mb = size / (1 << 20);
            const double ratio = t.page_seconds / t.copy_seconds;
            const double memory = peak_rss_bytes() / size;
            worst_memory = std::max(worst_memory, memory);
            const bool ok = r.target == 0 || ratio <= r.target;
            met = met && ok;
            std::printf(
                "%-14s %4.0f MiB: write_page %.3f s (%4.0f MiB/s), copy %.3f s (%4.0f MiB/s), "
                "ratio %.2f",
                r.what, mb, t.page_seconds, mb / t.page_seconds, t.copy_seconds,
                mb / t.copy_seconds, ratio);
            if (r.target > 0) {
                std::printf(" (target at most %.1f)%s\n", r.target, ok ? "" : "  MISSED");
            } else {
                std::printf("\n");
            }
        }
    }
    std::printf("peak memory: %.2f x input (target at most 2.20)\n", worst_memory);
    met = met && worst_memory <= 2.2;
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 2;
}
