#include "core/output/safe_output.h"

#include <QDir>
#include <cerrno>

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

std::optional<file_error> save_file(const QString& path, QByteArrayView bytes, file_role role) {
    output_file file(path, role);
    if (auto error = file.open()) return error;
    file.write(bytes);
    return file.commit();
}

}  // namespace norvale
