#include "core/page_writer.h"

#include "core/safe_output.h"

#include <QFile>
#include <QFileInfo>
#include <new>

namespace norvale {

namespace {

constexpr qsizetype chunk_size = 4 << 20;

file_error input_error(const QString& path, file_reason reason) {
    return {file_role::input, reason, path, old_file::none, {}};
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

// Feeds the page to the file in large pieces; a failed write is remembered by the file.
class page_sink {
public:
    explicit page_sink(output_file& file) : file_(file) { buffer_.reserve(chunk_size + 4096); }

    QByteArray& buffer() { return buffer_; }

    void drain_if_full() {
        if (buffer_.size() >= chunk_size) drain();
    }

    void drain() {
        if (!buffer_.isEmpty()) file_.write(buffer_);
        buffer_.resize(0);
    }

private:
    output_file& file_;
    QByteArray buffer_;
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

    // The output may be the input itself: the old file is replaced only after the whole
    // input has been read and the page is complete.
    output_file output(output_path, file_role::output);
    if (auto error = output.open()) return error;
    try {
        page_sink sink(output);
        page_builder builder(options, sink.buffer());
        line_splitter splitter;
        auto on_line = [&](QByteArrayView line) {
            builder.add_line(line);
            sink.drain_if_full();
        };
        builder.begin();
        if (!read_chunks(input, [&](QByteArrayView c) { splitter.feed(c, on_line); })) {
            return input_error(input_path, file_reason::read_failed);
        }
        splitter.finish(on_line);
        builder.end();
        sink.drain();
    } catch (const std::bad_alloc&) {
        return input_error(input_path, file_reason::too_large);
    }
    return output.commit();
}

}  // namespace norvale
