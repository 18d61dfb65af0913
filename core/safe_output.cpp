#include "core/safe_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace norvale {

namespace {

// Unbuffered: a short write must show at the call. Qt's own buffer would hand it to
// QSaveFile::commit(), which then renames a truncated file into place (Qt 6.4).
constexpr auto write_mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
constexpr qint64 copy_piece = 1 << 20;

bool name_too_long(const QString& path) {
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
#ifdef Q_OS_UNIX
    long limit =
        pathconf(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), _PC_NAME_MAX);
    if (limit <= 0) limit = 255;
    return name.size() > limit;
#else
    return QFileInfo(path).fileName().size() > 255;
#endif
}

bool sync_to_disk(QFileDevice& file) {
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

// Whether the file system of path and the process's file-size limit have room for a
// file of new_size bytes where one of old_size bytes stands. Empty when they do.
std::optional<file_reason> room_for(const QString& path, qint64 old_size, qint64 new_size) {
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(new_size) > limit.rlim_cur) {
        return file_reason::file_too_large;
    }
    struct statvfs fs {};
    if (statvfs(QFile::encodeName(path).constData(), &fs) == 0 && fs.f_frsize > 0) {
        const qint64 block = qint64(fs.f_frsize);
        const qint64 needed = (new_size + block - 1) / block - (old_size + block - 1) / block;
        if (needed > 0 && qint64(fs.f_bavail) < needed) return file_reason::disk_full;
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(old_size);
    Q_UNUSED(new_size);
#endif
    return std::nullopt;
}

// Copies all of from, read from its start, over to from offset 0, then cuts to at the
// copied size and puts it on disk. errno tells why when it fails.
bool copy_over(QFile& from, QFile& to, bool announce_pieces) {
    if (!from.seek(0) || !to.seek(0)) return false;
    QByteArray piece(copy_piece, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const qint64 n = from.read(piece.data(), piece.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (announce_pieces && output_seam::before_in_place_piece) {
            output_seam::before_in_place_piece(offset);
        }
        if (to.write(piece.constData(), n) != n) return false;
        offset += n;
    }
    return to.flush() && to.resize(offset) && sync_to_disk(to);
}

}  // namespace

file_reason reason_for_errno(int error, file_reason fallback) {
    switch (error) {
        case ENAMETOOLONG:
            return file_reason::name_too_long;
        case EROFS:
            return file_reason::read_only;
        case EACCES:
        case EPERM:
            return file_reason::no_permission;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return file_reason::disk_full;
        case EFBIG:
            return file_reason::file_too_large;
        case EIO:
            return file_reason::io_error;
        default:
            return fallback;
    }
}

output_file::output_file(const QString& path, file_role role)
    : path_(path), role_(role), atomic_(path) {}

file_error output_file::error(file_reason reason) const {
    return {role_, reason, path_, existed_ ? old_file::unchanged : old_file::none, {}};
}

std::optional<file_error> output_file::open() {
    if (path_.isEmpty()) return error(file_reason::not_found);
    const QFileInfo target(path_);
    existed_ = target.exists() && !target.isDir();
    if (target.isDir()) return error(file_reason::not_a_file);
    if (!QFileInfo(target.absolutePath()).isDir()) return error(file_reason::folder_missing);
    if (name_too_long(path_)) return error(file_reason::name_too_long);

    if (!output_seam::refuse_new_files && atomic_.open(write_mode)) return std::nullopt;
    const int refused = errno;
    // Some folders refuse new files while the files in them stay writable (a shared
    // folder whose owner lets others edit but not add). There the new page cannot be
    // renamed into place: it is built in the system's temporary folder instead and
    // copied over the old file once complete, with the old bytes kept until then.
    if (!target.isFile() || !target.isWritable()) {
        return error(reason_for_errno(refused, file_reason::cannot_open));
    }
    page_.setFileTemplate(QDir::tempPath() + QStringLiteral("/norvale-page-XXXXXX"));
    if (!page_.open()) return error(reason_for_errno(errno, file_reason::cannot_write));
    in_place_ = true;
    return std::nullopt;
}

bool output_file::write(QByteArrayView bytes) {
    if (write_errno_ != 0) return false;
    QFileDevice& device = in_place_ ? static_cast<QFileDevice&>(page_) : atomic_;
    if (device.write(bytes.data(), bytes.size()) == bytes.size()) return true;
    write_errno_ = errno != 0 ? errno : EIO;
    return false;
}

bool output_file::restart() {
    if (write_errno_ != 0) return false;
    QFileDevice& device = in_place_ ? static_cast<QFileDevice&>(page_) : atomic_;
    if (device.seek(0) && device.resize(0)) return true;
    write_errno_ = errno != 0 ? errno : EIO;
    return false;
}

std::optional<file_error> output_file::commit() {
    if (write_errno_ != 0) {
        if (!in_place_) atomic_.cancelWriting();
        return error(reason_for_errno(write_errno_, file_reason::cannot_write));
    }
    if (in_place_) return replace_in_place();
    if (atomic_.commit()) return std::nullopt;
    return error(reason_for_errno(errno, file_reason::cannot_write));
}

std::optional<file_error> output_file::replace_in_place() {
    if (!page_.flush()) return error(reason_for_errno(errno, file_reason::cannot_write));
    QFile target(path_);
    if (!target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        return error(reason_for_errno(errno, file_reason::cannot_open));
    }
    const qint64 old_size = target.size();
    if (auto reason = room_for(path_, old_size, page_.size())) return error(*reason);

    // The old bytes, kept until the new page is on disk.
    QTemporaryFile backup(QDir::tempPath() + u'/' + QFileInfo(path_).fileName().left(64) +
                          QStringLiteral(".norvale-XXXXXX"));
    if (!backup.open() || !copy_over(target, backup, false)) {
        return error(reason_for_errno(errno, file_reason::cannot_write));
    }

    if (copy_over(page_, target, true)) return std::nullopt;
    const int failed = errno != 0 ? errno : EIO;
    file_error result = error(reason_for_errno(failed, file_reason::cannot_write));
    if (!copy_over(backup, target, false)) {
        backup.setAutoRemove(false);
        result.old = old_file::lost;
        result.kept_at = backup.fileName();
    }
    return result;
}

std::optional<file_error> save_file(const QString& path, QByteArrayView bytes, file_role role) {
    output_file file(path, role);
    if (auto error = file.open()) return error;
    file.write(bytes);
    return file.commit();
}

}  // namespace norvale
