#include "app/batch_convert.h"

#include "core/convert/paths.h"
#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace norvale {

namespace {

constexpr int progress_after_ms = 1000;  // shorter work shows no progress line
constexpr int look_every_ms = 100;       // how often the progress line and Ctrl+C are looked at

// One text of the set, with the paths as the user named them and as they are read and
// written (standard input and output go through files in a temporary folder).
struct text_job {
    QString shown_input;
    QString shown_output;
    convert_request request;
    bool to_stdout = false;
    // The page of an earlier text on the command line has the same path: this one is not
    // converted, so that it does not silently replace that page.
    std::optional<QString> page_of_earlier;
    qint64 size = 0;
    std::unique_ptr<work_progress> progress = std::make_unique<work_progress>();
    convert_outcome outcome;
};

QString one_line(QString text, text_language language) {
    return text.replace(QStringLiteral("\r\n"),
                        language == text_language::japanese ? QString() : QStringLiteral(" "));
}

// The page's path: beside the text under the name 参照... proposes, or in the folder -o
// names, or the path -o gives for a single text.
QString output_for(const QString& input, const QString& output, bool several) {
    const QString proposed = derive_output_path(input);
    if (output.isEmpty()) return proposed;
    if (several || QFileInfo(output).isDir() || output.endsWith(u'/')) {
        return QDir(output).filePath(QFileInfo(proposed).fileName());
    }
    return output;
}

// The page's path as the file system sees it, so that two spellings of one folder meet.
QString page_key(const QString& page) {
    const QFileInfo info(page);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' +
                           info.fileName());
}

bool copy_stream(std::FILE* from, QFile& to) {
    char buffer[64 * 1024];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, from);
        if (n > 0 && to.write(buffer, qint64(n)) != qint64(n)) return false;
        if (n < sizeof buffer) return !std::ferror(from);
    }
}

bool copy_to_stream(const QString& path, std::FILE* to) {
    QFile from(path);
    if (!from.open(QIODevice::ReadOnly)) return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = from.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return std::fflush(to) == 0;
        if (std::fwrite(buffer, 1, size_t(n), to) != size_t(n)) return false;
    }
}

// The paths of an error as the user named them.
convert_outcome as_named(convert_outcome outcome, const text_job& job) {
    if (outcome.error) {
        if (outcome.error->path == job.request.input_path) outcome.error->path = job.shown_input;
        if (outcome.error->path == job.request.output_path) outcome.error->path = job.shown_output;
    }
    return outcome;
}

}  // namespace

int run_batch(const batch_options& batch, const batch_streams& streams, bool japanese) {
    const text_language language = japanese ? text_language::japanese : text_language::english;
    auto say = [&](const QString& path, const QString& sentence) {
        const QString line =
            QStringLiteral("norvale: %1: %2\n").arg(path, one_line(sentence, language));
        std::fputs(line.toLocal8Bit().constData(), streams.err);
    };

    // Standard input and output go through files in a folder of this run's, made only when
    // one of them is used.
    std::optional<QTemporaryDir> scratch_folder;
    auto scratch = [&]() -> QTemporaryDir& {
        if (!scratch_folder) scratch_folder.emplace();
        return *scratch_folder;
    };
    std::vector<text_job> jobs(size_t(batch.files.size()));
    const bool several = batch.files.size() > 1;
    for (qsizetype i = 0; i < batch.files.size(); ++i) {
        text_job& job = jobs[size_t(i)];
        const QString& file = batch.files[i];
        job.request = batch.options;
        job.shown_input = file;
        if (file == u"-") {
            job.request.input_path = scratch().filePath(QStringLiteral("standard-input.txt"));
            QFile saved(job.request.input_path);
            if (!scratch().isValid() || !saved.open(QIODevice::WriteOnly) ||
                !copy_stream(streams.in, saved)) {
                say(file, japanese ? QStringLiteral("標準入力を読み込めませんでした。")
                                   : QStringLiteral("standard input could not be read"));
                return 1;
            }
        } else {
            job.request.input_path = file;
        }
        job.to_stdout = batch.output == u"-" || (file == u"-" && batch.output.isEmpty());
        if (job.to_stdout) {
            job.shown_output = QStringLiteral("-");
            job.request.output_path = scratch().filePath(QStringLiteral("standard-output.htm"));
        } else {
            job.request.output_path = output_for(
                file == u"-" ? QStringLiteral("standard-input.txt") : file, batch.output, several);
            job.shown_output = job.request.output_path;
        }
        job.size = QFileInfo(job.request.input_path).size();
    }
    // Two texts of one name from different folders, with one folder for the pages: the
    // first has the page, each later one is refused.
    std::map<QString, QString> first_with_page;  // page -> the text that has it
    for (text_job& job : jobs) {
        if (job.to_stdout) continue;
        const auto [at, added] =
            first_with_page.try_emplace(page_key(job.request.output_path), job.shown_input);
        if (!added) job.page_of_earlier = at->second;
    }

    // Workers take the texts in order; the caller's thread tells what came of each and
    // watches for Ctrl+C.
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<size_t> to_tell;  // texts ended and not yet told
    auto stopped = [&] { return streams.interrupted && streams.interrupted->load(); };
    auto work = [&] {
        for (size_t i; (i = next++) < jobs.size() && !stopped();) {
            text_job& job = jobs[i];
            if (job.page_of_earlier) {
                job.outcome.reason = convert_reason::failed;
                const std::lock_guard lock(mutex);
                to_tell.push_back(i);
                changed.notify_all();
                continue;
            }
            job.outcome =
                convert(job.request, *job.progress,
                        batch.no_clobber ? existing_output::keep : existing_output::replace);
            if (job.outcome.reason == convert_reason::done && job.to_stdout &&
                !copy_to_stream(job.request.output_path, streams.out)) {
                job.outcome.reason = convert_reason::failed;
                job.outcome.error = file_error{file_role::output,
                                               file_reason::cannot_write,
                                               job.shown_output,
                                               old_file::none,
                                               {},
                                               {}};
            }
            const std::lock_guard lock(mutex);
            to_tell.push_back(i);
            changed.notify_all();
        }
    };
    // The texts' workers run on a pool of this run's own, as the window's work does, and are
    // always waited for: what one throws comes back here once all have ended.
    const int worker_count = std::max(1, std::min(batch.jobs, int(jobs.size())));
    QThreadPool pool;
    pool.setMaxThreadCount(worker_count);
    std::atomic<int> working{worker_count};
    std::vector<QFuture<void>> workers;
    for (int i = 0; i < worker_count; ++i) {
        workers.push_back(QtConcurrent::run(&pool, [&] {
            struct ended {
                std::mutex& mutex;
                std::condition_variable& changed;
                std::atomic<int>& working;
                ~ended() {
                    const std::lock_guard lock(mutex);
                    --working;
                    changed.notify_all();
                }
            } on_end{mutex, changed, working};
            work();
        }));
    }

    qint64 total_bytes = 0;
    for (const text_job& job : jobs)
        total_bytes += job.size;
    QElapsedTimer since_start;
    since_start.start();
    bool line_shown = false;
    auto clear_line = [&] {
        if (line_shown) std::fputs("\r\033[K", streams.err);
        line_shown = false;
    };
    bool failed = false;
    auto tell = [&](const text_job& job) {
        if (job.page_of_earlier) {
            failed = true;
            say(job.shown_input,
                (japanese ? QStringLiteral("ページ「%1」は「%2」のページと同じになるため、"
                                           "変換しませんでした。")
                          : QStringLiteral("The page \"%1\" is the page of %2 already: not "
                                           "converted."))
                    .arg(job.shown_output, *job.page_of_earlier));
            return;
        }
        const convert_outcome outcome = as_named(job.outcome, job);
        switch (outcome.reason) {
            case convert_reason::done:
                // Unreadable parts and a guessed encoding are told; the page is written.
                if (const QString remarks = done_remarks(outcome, language); !remarks.isEmpty()) {
                    say(job.shown_input, remarks);
                }
                break;
            case convert_reason::output_kept:
                if (!batch.quiet) say(job.shown_input, outcome_text(outcome, language));
                break;
            case convert_reason::cancelled:
                break;  // told by the exit status
            default:
                failed = true;
                say(job.shown_input, outcome_text(outcome, language));
                break;
        }
    };
    auto show_progress = [&](size_t told) {
        qint64 bytes = 0;
        for (const text_job& job : jobs)
            bytes += std::min(job.progress->done(), job.size);
        const double mib = double(bytes) / (1 << 20);
        const double seconds = double(since_start.elapsed()) / 1000;
        const QString line = japanese
                                 ? QStringLiteral("\r\033[K%1/%2 件、%3 / %4 MiB、%5 MiB/s")
                                 : QStringLiteral("\r\033[K%1/%2 texts, %3 / %4 MiB, %5 MiB/s");
        std::fputs(line.arg(told)
                       .arg(jobs.size())
                       .arg(mib, 0, 'f', 1)
                       .arg(double(total_bytes) / (1 << 20), 0, 'f', 1)
                       .arg(mib / seconds, 0, 'f', 1)
                       .toLocal8Bit()
                       .constData(),
                   streams.err);
        std::fflush(streams.err);
        line_shown = true;
    };

    size_t told = 0;
    for (bool over = false; !over;) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(look_every_ms),
                         [&] { return working == 0 || !to_tell.empty(); });
        over = working == 0;
        const std::vector<size_t> now = std::exchange(to_tell, {});
        lock.unlock();
        if (stopped()) {
            next = jobs.size();  // no text is begun from here on
            for (text_job& job : jobs)
                job.progress->request_stop();
        }
        if (!now.empty()) clear_line();
        for (size_t i : now)
            tell(jobs[i]);
        told += now.size();
        if (streams.progress_line && !batch.quiet && !over && !stopped() &&
            since_start.elapsed() >= progress_after_ms) {
            show_progress(told);
        }
    }
    for (QFuture<void>& worker : workers)
        worker.waitForFinished();
    clear_line();
    if (stopped()) return 130;
    return failed ? 1 : 0;
}

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void on_interrupt(int) {
    interrupted.store(true);
    // A second Ctrl+C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

int run_batch_command(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool japanese = QLocale::system().language() == QLocale::Japanese;
    const auto where =
        usable_settings_location(built_settings_location(), QCoreApplication::applicationDirPath());
    const batch_command command = read_batch_command(app.arguments(), settings_file_path(where),
                                                     QThread::idealThreadCount(), japanese);
    if (command.what != batch_command::action::convert) {
        std::fputs(command.output.toLocal8Bit().constData(),
                   command.what == batch_command::action::fail ? stderr : stdout);
        return command.exit_code;
    }
#ifdef Q_OS_UNIX
    // A write past the file-size limit then fails with EFBIG and is told.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    std::signal(SIGINT, on_interrupt);
    batch_streams streams;
    streams.interrupted = &interrupted;
#ifdef Q_OS_UNIX
    streams.progress_line = ::isatty(STDERR_FILENO) == 1;
#endif
    return run_batch(command.batch, streams, japanese);
}

}  // namespace norvale
