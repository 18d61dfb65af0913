#include "core/page_writer.h"


#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <new>

namespace norvale {

namespace {

constexpr qsizetype chunk_size = 4 << 20;

file_error input_error(const QString& path, file_reason reason) {
    return {file_role::input, reason, path};
}

// Why the input cannot be read, or nothing when it opened.
std::optional<file_error> open_input(QFile& file) {
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return input_error(path, file_reason::not_found);
    // Checked before opening: opening a pipe for reading waits for a writer.
    if (!info.isFile()) return input_error(path, file_reason::not_a_file);
    if (!file.open(QIODevice::ReadOnly)) return input_error(path, file_reason::cannot_open);
    if (file.isSequential()) return input_error(path, file_reason::not_a_file);
    return std::nullopt;
}

file_error output_open_error(const QString& path, file_role role = file_role::output) {
    const QFileInfo info(path);
    file_reason reason = file_reason::cannot_open;
    if (path.isEmpty()) {
        reason = file_reason::not_found;
    } else if (info.isDir()) {
        reason = file_reason::not_a_file;
    } else if (!QFileInfo(info.absolutePath()).isDir()) {
        reason = file_reason::folder_missing;
    }
    return {role, reason, path};
}

// Opens file for writing through a temporary file beside it. Where the folder refuses
// one but the file itself is writable, writes in place instead, once
// prepare_in_place() has agreed.
template <class Prepare>
std::optional<file_error> open_output(QSaveFile& file, file_role role, Prepare&& prepare_in_place) {
    const QString path = file.fileName();
    if (path.isEmpty()) return output_open_error(path, role);
    // Unbuffered: a short write must show at the call. Qt's own buffer would hand it to
    // commit(), which then renames a truncated file into place (Qt 6.4).
    constexpr auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (file.open(mode)) return std::nullopt;
    const QFileInfo target(path);
    if (!target.isFile() || !target.isWritable()) return output_open_error(path, role);
    if (!prepare_in_place()) return output_open_error(path, role);
    file.setDirectWriteFallback(true);
    if (!file.open(mode)) return output_open_error(path, role);
    return std::nullopt;
}

// Feeds the page to the file in large pieces, remembering the first failure.
class page_sink {
public:
    explicit page_sink(QSaveFile& file) : file_(file) { buffer_.reserve(chunk_size + 4096); }

    QByteArray& buffer() { return buffer_; }

    void drain_if_full() {
        if (buffer_.size() >= chunk_size) drain();
    }

    void drain() {
        if (ok_ && !buffer_.isEmpty()) ok_ = file_.write(buffer_) == buffer_.size();
        buffer_.resize(0);
    }

    bool ok() const { return ok_; }

private:
    QSaveFile& file_;
    QByteArray buffer_;
    bool ok_ = true;
};

// Reads the rest of input in chunks, handing each to on_chunk. False on a read error.
template <class OnChunk>
bool read_chunks(QFile& input, OnChunk&& on_chunk) {
    QByteArray chunk(chunk_size, Qt::Uninitialized);
    for (;;) {
        const qint64 n = input.read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) return true;
        on_chunk(QByteArrayView(chunk.constData(), n));
    }
}

}  // namespace

std::optional<file_error> save_file(const QString& path, const QByteArray& bytes, file_role role) {
    QSaveFile file(path);
    if (auto error = open_output(file, role, [] { return true; })) return error;
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        return file_error{role, file_reason::cannot_write, path};
    }
    return std::nullopt;
}

bool opens_for_reading(const QString& path) {
    QFile file(path);
    return !open_input(file).has_value();
}

bool exists_as_file(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

first_line_result read_first_line(const QString& input_path) {
    QFile input(input_path);
    if (auto error = open_input(input)) return {{}, error};
    first_line_result result;
    bool found = false;
    line_splitter splitter;
    try {
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        while (!found) {
            const qint64 n = input.read(chunk.data(), chunk.size());
            if (n < 0) return {{}, input_error(input_path, file_reason::read_failed)};
            if (n == 0) break;
            splitter.feed(QByteArrayView(chunk.constData(), n), [&](QByteArrayView line) {
                if (!found) result.line = line.toByteArray();
                found = true;
            });
        }
        if (!found) splitter.finish([&](QByteArrayView line) { result.line = line.toByteArray(); });
    } catch (const std::bad_alloc&) {
        return {{}, input_error(input_path, file_reason::too_large)};
    }
    return result;
}

std::optional<file_error> write_page(const QString& input_path, const QString& output_path,
                                     html_version html_mode, break_kind break_style,
                                     const std::array<QByteArray, 5>& colors,
                                     const QByteArray& title) {
    QFile input(input_path);
    if (auto error = open_input(input)) return error;

    document_options options;
    options.html_mode = html_mode;
    options.break_style = break_style;
    options.title = title;
    options.colors = colors;

    QSaveFile output(output_path);
    // Written in place, in and out may be one file: the whole input is read before the
    // output is opened, which truncates it.
    QByteArray whole_input;
    bool in_place = false;
    bool input_failed = false;
    try {
        auto read_whole_input = [&] {
            in_place = true;
            whole_input = input.readAll();
            input_failed = input.error() != QFileDevice::NoError;
            return !input_failed;
        };
        if (auto error = open_output(output, file_role::output, read_whole_input)) {
            if (input_failed) return input_error(input_path, file_reason::read_failed);
            return error;
        }

        page_sink sink(output);
        page_builder builder(options, sink.buffer());
        line_splitter splitter;
        auto on_line = [&](QByteArrayView line) {
            builder.add_line(line);
            sink.drain_if_full();
        };
        builder.begin();
        if (in_place) {
            splitter.feed(whole_input, on_line);
        } else if (!read_chunks(input, [&](QByteArrayView c) { splitter.feed(c, on_line); })) {
            output.cancelWriting();
            return input_error(input_path, file_reason::read_failed);
        }
        splitter.finish(on_line);
        builder.end();
        sink.drain();
        if (!sink.ok() || !output.commit()) {
            output.cancelWriting();
            return file_error{file_role::output, file_reason::cannot_write, output_path};
        }
    } catch (const std::bad_alloc&) {
        output.cancelWriting();
        return input_error(input_path, file_reason::too_large);
    }
    return std::nullopt;
}

}  // namespace norvale
