// The output file on POSIX systems, written with the system's own calls so that every
// failure (a flush among them) is seen with its reason.
#include "core/output/safe_output.h"

#include "core/output/left_backups.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif

namespace norvale {

namespace {

constexpr qint64 copy_piece = 1 << 20;
constexpr mode_t new_file_mode = 0666;  // less the user's umask, as for any new file

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

long name_max(const QString& folder) {
    const long limit = pathconf(native(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

// The temporary folder as the user set it. temp_folder() gives "" for a TMPDIR that
// does not exist, which would leave a prompt with no folder to name.
QString temp_folder() {
    const QString set = qEnvironmentVariable("TMPDIR");
    return set.isEmpty() ? QStringLiteral("/tmp") : QDir::cleanPath(set);
}

// Closes a descriptor when it goes; errors of close() come after the data was flushed and
// say nothing more.
class fd_handle {
public:
    fd_handle() = default;
    explicit fd_handle(int fd) : fd_(fd) {}
    fd_handle(const fd_handle&) = delete;
    fd_handle& operator=(const fd_handle&) = delete;
    fd_handle(fd_handle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    fd_handle& operator=(fd_handle&& other) noexcept {
        reset(other.fd_);
        other.fd_ = -1;
        return *this;
    }
    ~fd_handle() { reset(); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Each returns 0 or the errno value of the call that failed.
int write_all_at(int fd, const char* data, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

int sync_fd(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Flushes a folder, so that a name made or changed in it survives a power cut. Folders
// that cannot be flushed on their own (some file systems say EINVAL) count as flushed.
int sync_folder(const QString& folder) {
    const fd_handle dir(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return errno;
    const int error = sync_fd(dir.get());
    return error == EINVAL || error == EBADF ? 0 : error;
}

// Makes folder and the folders above it that are missing: 0, or the errno value of the
// failure.
int make_folder(const QString& folder) {
    struct stat st {};
    if (::stat(native(folder).constData(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder) {
        if (const int error = make_folder(parent)) return error;
    }
    if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

// What failed while bytes were copied from one file to another: 0 when nothing did.
struct copy_result {
    int error = 0;
    bool reading = false;  // the failure was the source's
};

// Copies all of from over to from offset 0, cuts to at the copied size and flushes it.
// before_piece, when set, is called before each piece with its offset.
copy_result copy_over(int from, int to, const std::function<void(qint64)>& before_piece) {
    QByteArray piece(copy_piece, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, piece.data(), size_t(piece.size()), off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {errno, true};
        }
        if (n == 0) break;
        if (before_piece) before_piece(offset);
        if (const int error = write_all_at(to, piece.constData(), n, offset)) return {error, false};
        offset += n;
    }
    if (::ftruncate(to, off_t(offset)) != 0) return {errno, false};
    return {sync_fd(to), false};
}

// A name for a new file beside name in folder: name itself shortened, where it must be,
// so that it and the suffix fit the file system's limit.
QString sibling_name(const QString& folder, const QString& name, const QString& suffix) {
    const long limit = name_max(folder) - native(suffix).size();
    QString base = name;
    while (!base.isEmpty() && native(base).size() > limit)
        base.chop(1);
    if (!base.isEmpty() && base.back().isHighSurrogate()) base.chop(1);
    return base + suffix;
}

QString random_suffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QChar(letters[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

// Creates a file that did not exist, named after name in folder with a random ending.
// The descriptor, and the path in created; or -1 with errno.
int create_sibling(const QString& folder, const QString& name, const QString& ending, mode_t mode,
                   QString& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folder + u'/' + sibling_name(folder, name, ending + random_suffix());
        const int fd =
            ::open(native(created).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A new backup of a file named name in folder, with its note beside it holding noted, on
// disk before the backup: the backup's descriptor, and its path in created; or -1 with errno.
int create_noted_backup(const QString& folder, const QString& name, const QByteArray& noted,
                        QString& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString note =
            folder + u'/' +
            sibling_name(folder, name,
                         QStringLiteral(".norvale-backup-") + random_suffix() + page_note_ending);
        const fd_handle note_fd(
            ::open(native(note).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!note_fd) {
            if (errno == EEXIST) continue;
            return -1;
        }
        created = note.chopped(page_note_ending.size());
        int error = write_all_at(note_fd.get(), noted.constData(), noted.size(), 0);
        if (error == 0) error = sync_fd(note_fd.get());
        const int fd = error == 0 ? ::open(native(created).constData(),
                                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                                  : -1;
        if (fd < 0 && error == 0) error = errno;
        if (fd >= 0 && (error = sync_folder(folder)) == 0) return fd;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(native(created).constData());
        }
        ::unlink(native(note).constData());
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// A file with no name in folder that vanishes when closed; or -1 with errno.
int create_unnamed(const QString& folder, mode_t mode) {
#ifdef O_TMPFILE
    const int unnamed = ::open(native(folder).constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, mode);
    if (unnamed >= 0) return unnamed;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
    QString created;
    const int fd =
        create_sibling(folder, QStringLiteral("norvale-page"), QStringLiteral("."), mode, created);
    if (fd >= 0) ::unlink(native(created).constData());
    return fd;
}

// Gives fd the owner, group, mode and extended attributes (ACLs among them) of the file
// at path, each as far as the system lets this user.
void copy_attributes(const QString& path, const struct stat& old, int fd) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
#ifdef Q_OS_LINUX
    const QByteArray file = native(path);
    const ssize_t list_size = ::llistxattr(file.constData(), nullptr, 0);
    if (list_size <= 0) return;
    QByteArray names(list_size, '\0');
    const ssize_t got = ::llistxattr(file.constData(), names.data(), size_t(names.size()));
    if (got <= 0) return;
    names.truncate(got);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty()) continue;
        const ssize_t size = ::lgetxattr(file.constData(), name.constData(), nullptr, 0);
        if (size < 0) continue;
        QByteArray value(qMax<ssize_t>(size, 1), '\0');
        const ssize_t n =
            ::lgetxattr(file.constData(), name.constData(), value.data(), size_t(value.size()));
        if (n >= 0) ::fsetxattr(fd, name.constData(), value.constData(), size_t(n), 0);
    }
#else
    Q_UNUSED(path);
#endif
}

// Whether the file system at folder and the process's file-size limit have room for a
// file of new_size bytes where one of old_size bytes stands. Empty when they do.
std::optional<file_reason> room_for(const QString& folder, qint64 old_size, qint64 new_size) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        rlim_t(new_size) > limit.rlim_cur) {
        return file_reason::file_too_large;
    }
    struct statvfs fs {};
    if (statvfs(native(folder).constData(), &fs) == 0 && fs.f_frsize > 0) {
        const qint64 block = qint64(fs.f_frsize);
        const qint64 needed = (new_size + block - 1) / block - (old_size + block - 1) / block;
        if (needed > 0 && qint64(fs.f_bavail) < needed) return file_reason::disk_full;
    }
    return std::nullopt;
}

}  // namespace

struct output_file::state {
    QString path;    // as given: what the prompts name
    QString target;  // the file that is written: path with its links followed
    file_role role;
    output_hooks hooks;
    bool existed = false;
    struct stat old {};
    bool in_place = false;
    fd_handle fd;         // the new content
    QString named_temp;   // its name beside the target, when it has one already
    int write_errno = 0;  // 0 while every write has succeeded
    qint64 written = 0;

    file_error fail(file_reason reason, const QString& work_folder = {}) const {
        return {role, reason,     path, existed ? old_file::unchanged : old_file::none,
                {},   work_folder};
    }
    file_error fail_errno(int error, file_reason fallback, const QString& work_folder = {}) const {
        return fail(reason_for_errno(error, fallback), work_folder);
    }
    void discard() {
        fd.reset();
        if (!named_temp.isEmpty()) ::unlink(native(named_temp).constData());
        named_temp.clear();
    }
    int open_beside();
    std::optional<file_error> commit_beside();
    std::optional<file_error> replace_in_place();
};

output_file::output_file(const QString& path, file_role role, output_hooks hooks)
    : d_(std::make_unique<state>()) {
    d_->path = path;
    d_->role = role;
    d_->hooks = std::move(hooks);
}

output_file::~output_file() {
    d_->discard();
}

file_error output_file::error(file_reason reason) const {
    return d_->fail(reason);
}

bool output_file::ok() const {
    return d_->write_errno == 0;
}

std::optional<file_error> output_file::open() {
    state& s = *d_;
    if (s.path.isEmpty()) return s.fail(file_reason::not_found);
    const QFileInfo given(s.path);
    if (native(given.absoluteFilePath()).size() >= PATH_MAX) {
        return s.fail(file_reason::path_too_long);
    }
    output_target followed = follow_links(s.path, s.role);
    if (followed.refused) return *followed.refused;
    s.target = followed.path;
    const QFileInfo target(s.target);
    s.existed = ::stat(native(s.target).constData(), &s.old) == 0;
    if (s.existed && !S_ISREG(s.old.st_mode)) {
        s.existed = false;
        return s.fail(file_reason::not_a_file);
    }
    if (!QFileInfo(target.absolutePath()).isDir()) return s.fail(file_reason::folder_missing);
    if (native(target.fileName()).size() > name_max(target.absolutePath())) {
        return s.fail(file_reason::name_too_long);
    }

    // Every name of a file with several must see the new content: it goes in place.
    if (s.existed && s.old.st_nlink > 1) s.in_place = true;
    if (!s.in_place) {
        const int refused = s.hooks.refuse_new_files ? EACCES : s.open_beside();
        if (refused == 0) return std::nullopt;
        // Some folders refuse new files while the files in them stay writable (a shared
        // folder whose owner lets others edit but not add). There the page is written over
        // the old file.
        const bool folder_refuses = refused == EACCES || refused == EPERM || refused == EROFS;
        if (!folder_refuses || !s.existed || ::access(native(s.target).constData(), W_OK) != 0) {
            return s.fail_errno(refused, file_reason::cannot_open);
        }
        s.in_place = true;
    }
    // The new content is built whole in the temporary folder first.
    const QString temp = temp_folder();
    s.fd.reset(create_unnamed(temp, 0600));
    if (!s.fd) return s.fail_errno(errno, file_reason::cannot_write, temp);
    return std::nullopt;
}

// Opens the new file beside the target: 0, or the errno value of the failure.
int output_file::state::open_beside() {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
#ifdef O_TMPFILE
    fd.reset(::open(native(folder).constData(), O_RDWR | O_TMPFILE | O_CLOEXEC, new_file_mode));
    if (!fd && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
#endif
    if (!fd) {
        fd.reset(create_sibling(folder, info.fileName(), QStringLiteral("."), new_file_mode,
                                named_temp));
        if (!fd) {
            const int error = errno;
            named_temp.clear();
            return error;
        }
    }
    if (existed) copy_attributes(target, old, fd.get());
    return 0;
}

bool output_file::write(QByteArrayView bytes) {
    state& s = *d_;
    if (s.write_errno != 0) return false;
    s.write_errno = write_all_at(s.fd.get(), bytes.data(), bytes.size(), s.written);
    if (s.write_errno != 0) return false;
    s.written += bytes.size();
    return true;
}

bool output_file::restart() {
    state& s = *d_;
    if (s.write_errno != 0) return false;
    if (::ftruncate(s.fd.get(), 0) != 0) {
        s.write_errno = errno;
        return false;
    }
    s.written = 0;
    return true;
}

std::optional<file_error> output_file::commit() {
    state& s = *d_;
    if (s.write_errno != 0) {
        s.discard();
        return s.fail_errno(s.write_errno, file_reason::cannot_write,
                            s.in_place ? temp_folder() : QString());
    }
    return s.in_place ? s.replace_in_place() : s.commit_beside();
}

std::optional<file_error> output_file::state::commit_beside() {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    // Flushed before it takes the old file's place: a failed flush leaves the old file.
    if (const int error = sync_fd(fd.get())) {
        discard();
        return fail_errno(error, file_reason::io_error);
    }
    if (named_temp.isEmpty()) {
        // An unnamed file gets a name for the moment of the rename. A kill just then
        // leaves that complete page beside the target.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd.get());
        for (int attempt = 0; attempt < 100 && named_temp.isEmpty(); ++attempt) {
            const QString name =
                folder + u'/' +
                sibling_name(folder, info.fileName(), QStringLiteral(".") + random_suffix());
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                named_temp = name;
            } else if (errno != EEXIST) {
                const int error = errno;
                discard();
                return fail_errno(error, file_reason::cannot_write);
            }
        }
        if (named_temp.isEmpty()) {
            discard();
            return fail(file_reason::cannot_write);
        }
    }
    if (::rename(native(named_temp).constData(), native(target).constData()) != 0) {
        const int error = errno;
        discard();
        return fail_errno(error, file_reason::cannot_write);
    }
    named_temp.clear();
    fd.reset();
    // The new name is on disk only once the folder is.
    if (const int error = sync_folder(folder)) {
        file_error result = fail_errno(error, file_reason::io_error);
        result.old = old_file::none;  // the new page stands in its place already
        return result;
    }
    return std::nullopt;
}

std::optional<file_error> output_file::state::replace_in_place() {
    const QString temp = temp_folder();
    fd_handle page = std::move(fd);
    if (const int error = sync_fd(page.get()))
        return fail_errno(error, file_reason::io_error, temp);

    const fd_handle file(::open(native(target).constData(), O_RDWR | O_CLOEXEC));
    if (!file) return fail_errno(errno, file_reason::cannot_open);
    // Two writers copying over one file at once would leave a mix of both pages.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? fail(file_reason::busy)
                                    : fail_errno(errno, file_reason::cannot_open);
    }
    struct stat now {};
    if (::fstat(file.get(), &now) != 0) return fail_errno(errno, file_reason::cannot_open);
    const qint64 old_size = now.st_size;
    const QString folder = QFileInfo(target).absolutePath();
    if (auto reason = room_for(folder, old_size, written)) return fail(*reason);

    // The old bytes go into a named file, on disk with its name, before the first byte of
    // the old file is overwritten: a kill at any moment leaves the old or the new content
    // at the path, or the old one in the backup.
    const QString backups = backup_folder();
    if (const int error = make_folder(backups)) {
        return fail_errno(error, file_reason::cannot_write, backups);
    }
    if (auto reason = room_for(backups, 0, old_size)) return fail(*reason, backups);
    // The note comes first, naming the page and the size of its old bytes: a backup left
    // shorter than that was stopped while it was made, before the page was touched.
    QString backup_path;
    const QByteArray noted =
        native(QFileInfo(target).absoluteFilePath()) + '\n' + QByteArray::number(old_size) + '\n';
    const fd_handle backup(
        create_noted_backup(backups, QFileInfo(target).fileName(), noted, backup_path));
    if (!backup) return fail_errno(errno, file_reason::cannot_write, backups);
    const QString note_path = backup_path + page_note_ending;
    // The backup before its note: a note alone tells of nothing.
    auto drop_backup = [&] {
        ::unlink(native(backup_path).constData());
        ::unlink(native(note_path).constData());
        sync_folder(backups);
    };
    if (const copy_result kept = copy_over(file.get(), backup.get(), {}); kept.error != 0) {
        drop_backup();
        return kept.reading ? fail_errno(kept.error, file_reason::read_failed)
                            : fail_errno(kept.error, file_reason::cannot_write, backups);
    }
    if (const int error = sync_folder(backups)) {
        drop_backup();
        return fail_errno(error, file_reason::io_error, backups);
    }

    const copy_result copied = copy_over(page.get(), file.get(), hooks.before_in_place_piece);
    if (copied.error == 0) {
        drop_backup();
        return std::nullopt;
    }
    file_error result = copied.reading ? fail_errno(copied.error, file_reason::read_failed, temp)
                                       : fail_errno(copied.error, file_reason::cannot_write);
    if (copy_over(backup.get(), file.get(), {}).error == 0) {
        drop_backup();
    } else {
        result.old = old_file::lost;
        result.kept_at = backup_path;
    }
    return result;
}

bool being_written_in_place(const QString& path) {
    const fd_handle file(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file) return false;
    // The writer holds its lock from before the backup is made until it is removed.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) == 0) return false;
    return errno == EWOULDBLOCK;
}

}  // namespace norvale
