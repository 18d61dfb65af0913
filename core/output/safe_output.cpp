#include "core/output/safe_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#endif

namespace norvale {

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

QString backup_folder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/norvale/backup");
}

namespace {

constexpr int most_links = 40;  // as many as the system follows before it says ELOOP

#ifdef Q_OS_UNIX
// Whether the system would follow the link for an open with fs.protected_symlinks on: in a
// folder that everyone may write to and that has the sticky bit, only the user's own links
// and the folder owner's are followed. Another user could otherwise plant a link there that
// makes the page replace any file this user may write.
bool may_follow(const struct stat& link, const struct stat& folder) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}
#endif

// path with the links of its folders resolved, as the system resolves them (a ".." after
// a linked folder leads out of the folder linked to); as it is where its folder is missing.
QString real_folder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return path;
#ifdef Q_OS_UNIX
    char real[PATH_MAX];
    const QByteArray folder =
        QFile::encodeName(slash == 0 ? QStringLiteral("/") : path.left(slash));
    if (!::realpath(folder.constData(), real)) return path;
    const QString resolved = QFile::decodeName(real);
    return (resolved == u"/" ? QString() : resolved) + path.mid(slash);
#else
    const QString folder = QFileInfo(path.left(slash)).canonicalFilePath();
    return folder.isEmpty() ? path : folder + path.mid(slash);
#endif
}

}  // namespace

output_target follow_links(const QString& path, file_role role) {
    QString at = real_folder(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; hops < most_links; ++hops) {
        const QString folder = QFileInfo(at).absolutePath();
#ifdef Q_OS_UNIX
        const QByteArray name = QFile::encodeName(at);
        struct stat link {};
        if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return {at, {}};
        }
        QByteArray points(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(name.constData(), points.data(), size_t(points.size()));
        if (n <= 0) return {at, {}};  // gone meanwhile: the open will tell
        points.truncate(n);
        const QString next = QFile::decodeName(points);
        struct stat holder {};
        if (::stat(QFile::encodeName(folder).constData(), &holder) == 0 &&
            !may_follow(link, holder)) {
            file_error error{role, file_reason::foreign_link, path, old_file::none, {}, {}};
            error.link = at;
            error.link_target = next;
            return {at, error};
        }
#else
        const QFileInfo info(at);
        if (!info.isSymLink()) return {at, {}};
        const QString next = info.symLinkTarget();
#endif
        at = real_folder(QDir::isAbsolutePath(next) ? next : folder + u'/' + next);
    }
    return {at, {}};  // a loop: the open will fail on it
}

std::optional<file_error> save_file(const QString& path, QByteArrayView bytes, file_role role) {
    output_file file(path, role);
    if (auto error = file.open()) return error;
    file.write(bytes);
    return file.commit();
}

}  // namespace norvale
