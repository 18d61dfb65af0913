// Converts a large text with write_page and copies the same file with a plain read and
// write, flushed and renamed the same way, for a code page 932 text and the same text in
// UTF-8, in the given folder and in memory (/dev/shm), five runs each. Prints the median
// and the spread [least-most] of the times and of each conversion's time as a multiple of
// its copy's, and the peak memory. Targets are judged on the medians.
//
// bench_write_page [MiB] [folder]     (defaults: 256 MiB, the system's temporary folder)

#include "core/page/page_writer.h"
#include "core/text/cp932.h"

#include <sys/resource.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace norvale;

namespace {

// A code page 932 character drawn from a mix like that of real Japanese prose: three
// quarters kana and kanji (kanji of JIS levels 1 and 2, three to one), a fifth ASCII, the
// rest full-width punctuation. Many distinct characters, so that the transcoder's table
// is used as widely as by real texts.
void put_character(QByteArray& out, std::mt19937& rng) {
    auto pick = [&](unsigned from, unsigned to) { return from + rng() % (to - from + 1); };
    // Trail bytes 0x40 to 0x7E and 0x80 to 0xFC.
    auto trail = [&] {
        const unsigned t = pick(0x40, 0xFB);
        return char(t < 0x7F ? t : t + 1);
    };
    const unsigned kind = rng() % 100;
    if (kind < 20) {
        out += char(pick(0x20, 0x7E));
    } else if (kind < 55) {
        // Hiragana and katakana.
        if (rng() % 2) {
            out += char(0x82);
            out += char(pick(0x9F, 0xF1));
        } else {
            const unsigned k = pick(0x40, 0x95);  // 0x8340 to 0x8396 without 0x837F
            out += char(0x83);
            out += char(k < 0x7F ? k : k + 1);
        }
    } else if (kind < 95) {
        // Kanji: level 1 (leads 0x89 to 0x97) three times as often as level 2 (0x99 to
        // 0x9F, 0xE0 to 0xE9), whole rows only.
        if (rng() % 4) {
            out += char(pick(0x89, 0x97));
        } else {
            const unsigned lead = pick(0, 16);
            out += char(lead < 7 ? 0x99 + lead : 0xE0 + lead - 7);
        }
        out += trail();
    } else {
        static const char* const punctuation[] = {"\x81\x41", "\x81\x42", "\x81\x75",
                                                  "\x81\x76", "\x81\x69", "\x81\x6A",
                                                  "\x81\x45", "\x81\x5B", "\x81\x48"};
        out += punctuation[rng() % std::size(punctuation)];
    }
}

// Lines of 40 to 80 characters, written as code page 932 to cp932_path and as UTF-8 to
// utf8_path. One line in eight has a ruby mark, as a novel might.
void generate(const QString& cp932_path, const QString& utf8_path, qint64 target_bytes) {
    QFile cp932(cp932_path), utf8(utf8_path);
    if (!cp932.open(QIODevice::WriteOnly) || !utf8.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(cp932_path));
        std::exit(1);
    }
    std::mt19937 rng(932);
    QByteArray buffer;
    qint64 written = 0;
    while (written < target_bytes) {
        buffer.clear();
        while (buffer.size() < (1 << 20)) {
            const int chars = 40 + int(rng() % 41);
            for (int i = 0; i < chars; ++i) {
                put_character(buffer, rng);
                if (i == chars / 2 && rng() % 8 == 0) {
                    buffer += "\x81\x62\x8A\xBF\x8E\x9A\x81\x73\x82\xA9\x82\xF1\x82\xB6\x81\x74";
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

// Median, least and most of a row's five runs.
struct spread {
    double median = 0, least = 0, most = 0;
};

spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

struct timing {
    spread page_seconds, copy_seconds, ratio;
};

constexpr int runs = 5;

// Five rounds, each converting input in a plain way and in a dearer one (markup shown as
// text, ruby notation turned into ruby) and copying it; each conversion's ratio is over
// its own round's copy, and the cost of the dearer way is each round's one conversion over
// the other, so that a slow moment of the machine weighs on all of them alike. The two
// conversions take turns at going first: the second of a round runs a few per cent slower
// (it replaces a page just written), which would otherwise count as the cost.
struct timings {
    timing plain, dearer;
    spread cost;
};

timings measure(const QString& input, const QString& folder, const page_options (&ways)[2]) {
    std::vector<double> page[2], copy, ratio[2], cost;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        for (int turn = 0; turn < 2; ++turn) {
            const int mode = run % 2 == 0 ? turn : 1 - turn;
            timer.start();
            // With progress reported and the stop checked, as the window runs it.
            work_progress progress;
            if (write_page(input, folder + "/page.htm", ways[mode], &progress)) {
                std::fprintf(stderr, "write_page failed\n");
                std::exit(1);
            }
            page[mode].push_back(timer.nsecsElapsed() / 1e9);
        }
        timer.restart();
        if (!plain_copy(input, folder + "/copy.txt")) {
            std::fprintf(stderr, "copy failed\n");
            std::exit(1);
        }
        copy.push_back(timer.nsecsElapsed() / 1e9);
        for (int mode = 0; mode < 2; ++mode)
            ratio[mode].push_back(page[mode].back() / copy.back());
        cost.push_back(page[1].back() / page[0].back() - 1);
    }
    QFile::remove(folder + "/page.htm");
    QFile::remove(folder + "/copy.txt");
    return {{spread_of(page[0]), spread_of(copy), spread_of(ratio[0])},
            {spread_of(page[1]), spread_of(copy), spread_of(ratio[1])},
            spread_of(cost)};
}

void print_row(const char* what, double mb, const timing& t) {
    std::printf(
        "%-14s %4.0f MiB: write_page %.3f s [%.3f-%.3f] (%4.0f MiB/s), "
        "copy %.3f s [%.3f-%.3f], ratio %.2f [%.2f-%.2f]",
        what, mb, t.page_seconds.median, t.page_seconds.least, t.page_seconds.most,
        mb / t.page_seconds.median, t.copy_seconds.median, t.copy_seconds.least,
        t.copy_seconds.most, t.ratio.median, t.ratio.least, t.ratio.most);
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
        // Targets: a classic page from code page 932 at most 1.2x a copy on disk and 1.5x
        // in memory, from UTF-8 at most 1.4x on disk and 2.0x in memory, markup as text at
        // most a tenth dearer; an HTML5 page from UTF-8 at most 1.3x, from code page 932
        // at most 1.6x, ruby at most 15 % dearer.
        page_options classic;
        classic.colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
        classic.title = page_title::first_line(false);
        page_options markup_as_text = classic;
        markup_as_text.markup = markup_handling::as_text;
        page_options html5 = classic;
        html5.html_mode = html_version::html5;
        page_options html5_ruby = html5;
        html5_ruby.ruby = true;
        const struct {
            const char* what;
            const char* file;
            double target;
            page_options ways[2];
            const char* dearer;
            double most_cost;
        } rows[] = {
            {"code page 932",
             "cp932.txt",
             in_memory ? 1.5 : 1.2,
             {classic, markup_as_text},
             "  <>& as text",
             0.10},
            {"UTF-8",
             "utf8.txt",
             in_memory ? 2.0 : 1.4,
             {classic, markup_as_text},
             "  <>& as text",
             0.10},
            {"HTML5, UTF-8", "utf8.txt", 1.3, {html5, html5_ruby}, "  ruby", 0.15},
            {"HTML5, cp932", "cp932.txt", 1.6, {html5, html5_ruby}, "  ruby", 0.15},
        };
        for (const auto& r : rows) {
            const QString input = dir.filePath(r.file);
            const double mb = double(QFile(input).size()) / (1 << 20);
            const timings t = measure(input, dir.path(), r.ways);
            worst_memory = std::max(worst_memory, peak_rss_bytes());
            // Judged on the medians.
            const bool ok = t.plain.ratio.median <= r.target;
            met = met && ok;
            print_row(r.what, mb, t.plain);
            std::printf(" (target at most %.1f)%s\n", r.target, ok ? "" : "  MISSED");
            const bool cheap = t.cost.median <= r.most_cost;
            met = met && cheap;
            print_row(r.dearer, mb, t.dearer);
            std::printf(", cost %+.0f %% [%+.0f-%+.0f] (target at most %+.0f %%)%s\n",
                        t.cost.median * 100, t.cost.least * 100, t.cost.most * 100,
                        r.most_cost * 100, cheap ? "" : "  MISSED");
        }
    }
    // Whatever the size of the text and the number of cores.
    const double mib_used = worst_memory / (1 << 20);
    const bool lean = mib_used <= 64;
    met = met && lean;
    std::printf("peak memory: %.0f MiB (target at most 64 MiB)%s\n", mib_used,
                lean ? "" : "  MISSED");
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 2;
}
