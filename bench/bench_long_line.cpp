// The peak memory of a whole Convert (the window's steps: the check of the text, the reading
// of its first line, the page) for a text that is one line, with a typed title and with the
// title taken from that line, for a classic page without and with ruby notation turned and
// for an HTML5 page with it. Each runs in a process of its own, so that each peak is its own.
// Target: at most 64 MiB, whatever the length of the line.
//
// bench_long_line [MiB] [folder]     (defaults: 256 MiB, the system's temporary folder)

#include "core/convert/convert.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace norvale;

namespace {

// One line of code page 932 kana and ASCII, no break anywhere, written a mebibyte at a time.
bool generate(const QString& path, qint64 mib) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray piece = QByteArray("\x82\xA0\x82\xA2 abc \x83\x65\x83\x58\x83\x67 ")
                                 .repeated(1 << 16)
                                 .left(1 << 20);
    for (qint64 i = 0; i < mib; ++i) {
        if (file.write(piece) != piece.size()) return false;
    }
    return true;
}

// Converts in a child process; its peak resident memory in bytes, or -1 when it failed.
double peak_of_conversion(const convert_request& request) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        work_progress progress;
        const convert_outcome outcome = convert(request, progress);
        _exit(outcome.reason == convert_reason::done ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return double(usage.ru_maxrss) * 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 256;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    QTemporaryDir dir(folder + QStringLiteral("/norvale-bench-XXXXXX"));
    if (mib <= 0 || !dir.isValid() || !generate(dir.filePath("line.txt"), mib)) {
        std::fprintf(stderr, "cannot write a text of %lld MiB in %s\n", mib, qPrintable(folder));
        return 1;
    }
    convert_request request;
    request.input_path = dir.filePath("line.txt");
    request.output_path = dir.filePath("line.htm");
    request.colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
    std::printf("== one line of %lld MiB\n", mib);
    bool met = true;
    // The classic page, and with ruby notation turned, the classic page and an HTML5 page
    // (the line is then read for marks that may span it).
    const struct {
        html_version mode;
        bool ruby;
        const char* what;
    } pages[] = {{html_version::html401, false, ""},
                 {html_version::html401, true, ", ruby"},
                 {html_version::html5, true, ", HTML5 ruby"}};
    for (const auto& page : pages) {
        request.html_mode = page.mode;
        request.ruby = page.ruby;
        for (const bool first_line : {false, true}) {
            request.title_from_first_line = first_line;
            request.typed_title = first_line ? QString() : QStringLiteral("title");
            QFile::remove(request.output_path);
            const double peak = peak_of_conversion(request);
            const double used = peak / (1 << 20);
            const bool ok = peak >= 0 && used <= 64;
            met = met && ok;
            const QByteArray what =
                QByteArray(first_line ? "first-line title" : "typed title") + page.what;
            if (peak < 0) {
                std::printf("%-30s conversion failed  MISSED\n", what.constData());
            } else {
                std::printf("%-30s peak memory %.0f MiB (target at most 64 MiB)%s\n",
                            what.constData(), used, ok ? "" : "  MISSED");
            }
        }
    }
    std::printf("%s\n", met ? "targets met" : "targets NOT met");
    return met ? 0 : 2;
}
