// The output file where the system's POSIX calls are not to be had (Windows): Qt's
// QSaveFile, flushed before it takes the old file's place.
#include "core/output/safe_output.h"

#include "core/output/left_backups.h"

#include <QFileInfo>
#include <QSaveFile>

namespace norvale {

struct output_file::state {
    QString path;
    file_role role;
    bool existed = false;
    bool failed = false;
    std::unique_ptr<QSaveFile> file;

    file_error fail(file_reason reason) const {
        return {role, reason, path, existed ? old_file::unchanged : old_file::none, {}, {}};
    }
};

output_file::output_file(const QString& path, file_role role, output_hooks)
    : d_(std::make_unique<state>()) {
    d_->path = path;
    d_->role = role;
}

output_file::~output_file() = default;

file_error output_file::error(file_reason reason) const {
    return d_->fail(reason);
}

bool output_file::ok() const {
    return !d_->failed;
}

std::optional<file_error> output_file::open() {
    state& s = *d_;
    if (s.path.isEmpty()) return s.fail(file_reason::not_found);
    const QFileInfo target(s.path);
    s.existed = target.exists() && !target.isDir();
    if (target.isDir()) return s.fail(file_reason::not_a_file);
    if (!QFileInfo(target.absolutePath()).isDir()) return s.fail(file_reason::folder_missing);
    s.file = std::make_unique<QSaveFile>(s.path);
    if (!s.file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return s.fail(file_reason::cannot_open);
    }
    return std::nullopt;
}

bool output_file::write(QByteArrayView bytes) {
    state& s = *d_;
    if (s.failed) return false;
    s.failed = s.file->write(bytes.data(), bytes.size()) != bytes.size();
    return !s.failed;
}

bool output_file::restart() {
    state& s = *d_;
    if (s.failed) return false;
    s.failed = !s.file->seek(0) || !s.file->resize(0);
    return !s.failed;
}

std::optional<file_error> output_file::commit() {
    state& s = *d_;
    if (s.failed) {
        s.file->cancelWriting();
        return s.fail(file_reason::cannot_write);
    }
    // commit() does not look at the result of its own flush.
    if (!s.file->flush()) {
        s.file->cancelWriting();
        return s.fail(file_reason::io_error);
    }
    if (!s.file->commit()) return s.fail(file_reason::cannot_write);
    return std::nullopt;
}

bool being_written_in_place(const QString&) {
    return false;  // no writing in place here
}

}  // namespace norvale
