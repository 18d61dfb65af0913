// The output file where the system's POSIX calls are not to be had (Windows): Qt's
// QSaveFile, flushed before it takes the old file's place. It is built on Linux too
// (NORVALE_QT_OUTPUT), so that the page writer's tests run against it.
#include "core/output/safe_output.h"

#include "core/output/left_backups.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace norvale {

namespace {

// The longest name and path the file systems here take; longer ones are refused before
// anything is written.
constexpr qsizetype name_limit = 255;
constexpr qsizetype path_limit = 4096;

// The reason for a failed call of QSaveFile. The C library's errno tells it where Qt used
// the C library (on POSIX systems); elsewhere Qt's own error is all there is.
file_reason reason_after(const QSaveFile& file, int error, file_reason fallback) {
    if (error != 0) {
        const file_reason reason = reason_for_errno(error, fallback);
        if (reason != fallback) return reason;
    }
    switch (file.error()) {
        case QFileDevice::PermissionsError:
            return file_reason::no_permission;
        case QFileDevice::ResourceError:
            return file_reason::disk_full;
        default:
            return fallback;
    }
}

}  // namespace

struct output_file::state {
    QString path;    // as given: what the prompts name
    QString target;  // the file that is written: path with its links followed
    file_role role;
    bool existed = false;
    file_reason failed_for = file_reason::cancelled;  // cancelled: no write has failed
    std::unique_ptr<QSaveFile> file;

    bool failed() const { return failed_for != file_reason::cancelled; }
    file_error fail(file_reason reason) const {
        return {role, reason, path, existed ? old_file::unchanged : old_file::none, {}, {}};
    }
};

output_file::output_file(const QString& path, file_role role, output_hooks)
    : d_(std::make_unique<state>()) {
    d_->path = path;
    d_->role = role;
}

output_file::~output_file() {
    if (d_->file) d_->file->cancelWriting();
}

file_error output_file::error(file_reason reason) const {
    return d_->fail(reason);
}

bool output_file::ok() const {
    return !d_->failed();
}

std::optional<file_error> output_file::open() {
    state& s = *d_;
    if (s.path.isEmpty()) return s.fail(file_reason::not_found);
    if (QFile::encodeName(QFileInfo(s.path).absoluteFilePath()).size() >= path_limit) {
        return s.fail(file_reason::path_too_long);
    }
    output_target followed = follow_links(s.path, s.role);
    if (followed.refused) return *followed.refused;
    s.target = followed.path;
    const QFileInfo target(s.target);
    // Only a regular file is replaced: the rename would put the page in the place of a
    // folder's or a device's name.
    if (target.exists() && !target.isFile()) return s.fail(file_reason::not_a_file);
    s.existed = target.isFile();
    if (!QFileInfo(target.absolutePath()).isDir()) return s.fail(file_reason::folder_missing);
    if (QFile::encodeName(target.fileName()).size() > name_limit) {
        return s.fail(file_reason::name_too_long);
    }
    s.file = std::make_unique<QSaveFile>(s.target);
    errno = 0;
    if (!s.file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const file_reason reason = reason_after(*s.file, errno, file_reason::cannot_open);
        s.file.reset();
        return s.fail(reason);
    }
    return std::nullopt;
}

bool output_file::write(QByteArrayView bytes) {
    state& s = *d_;
    if (s.failed()) return false;
    errno = 0;
    if (s.file->write(bytes.data(), bytes.size()) != bytes.size()) {
        s.failed_for = reason_after(*s.file, errno, file_reason::cannot_write);
        return false;
    }
    return true;
}

bool output_file::restart() {
    state& s = *d_;
    if (s.failed()) return false;
    errno = 0;
    if (!s.file->seek(0) || !s.file->resize(0)) {
        s.failed_for = reason_after(*s.file, errno, file_reason::cannot_write);
        return false;
    }
    return true;
}

std::optional<file_error> output_file::commit() {
    state& s = *d_;
    if (s.failed()) {
        s.file->cancelWriting();
        return s.fail(s.failed_for);
    }
    // commit() does not look at the result of its own flush.
    errno = 0;
    if (!s.file->flush()) {
        const file_reason reason = reason_after(*s.file, errno, file_reason::io_error);
        s.file->cancelWriting();
        return s.fail(reason);
    }
    // Something other than a file may have taken the target's place meanwhile.
    const QFileInfo target(s.target);
    if (target.exists() && !target.isFile()) {
        s.file->cancelWriting();
        return s.fail(file_reason::not_a_file);
    }
    errno = 0;
    if (!s.file->commit()) return s.fail(reason_after(*s.file, errno, file_reason::cannot_write));
    s.file.reset();
    return std::nullopt;
}

bool being_written_in_place(const QString&) {
    return false;  // no writing in place here
}

}  // namespace norvale
