// Writing a file so that it is never lost: the old file at the path is replaced only by a
// complete new one that is on disk, and a failure leaves it as it was.
#pragma once

#include "core/output/file_error.h"

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace norvale {

// A file being written. open(), then write() in pieces, then commit(); destroying it
// uncommitted abandons the new content and leaves the old file.
//
// Normally the new content goes into a new file in the same folder, which then takes the
// old one's name. It gets the old file's owner, group, mode and extended attributes (ACLs
// among them) where the system allows. Where the folder refuses new files but the file
// itself is writable, and where the file has more than one name (hard links), the new
// content is written over the old file instead: it is built in the temporary folder, the
// old bytes are copied to a named backup in backup_folder() and flushed, and only then is
// the old file overwritten; the backup goes once the new content is on disk.
// Test hooks of a file being written: the folder's refusal of new files, and a call before
// each piece that the in-place mode writes over the old file (offset: where the piece goes).
struct output_hooks {
    bool refuse_new_files = false;
    std::function<void(qint64 offset)> before_in_place_piece;
};

class output_file {
public:
    output_file(const QString& path, file_role role, output_hooks hooks = {});
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    std::optional<file_error> open();
    // False once any write has failed; later writes are skipped.
    bool write(QByteArrayView bytes);
    // Throws away what was written so far and starts the file again, empty.
    bool restart();
    // Whether every write so far has succeeded.
    bool ok() const;
    std::optional<file_error> commit();
    // A failure of this file for reason, saying whether an old file stood at its path.
    file_error error(file_reason reason) const;

    struct state;

private:
    std::unique_ptr<state> d_;
};

// Where a file written at path lands: path with its links followed (the file they name gets
// the content and the links stay), or the error for a link that is not to be followed.
struct output_target {
    QString path;
    std::optional<file_error> refused;
};
output_target follow_links(const QString& path, file_role role);

// Puts bytes at path in one piece, as output_file does.
std::optional<file_error> save_file(const QString& path, QByteArrayView bytes, file_role role);

// Where a file's old bytes are kept while it is overwritten in place:
// $XDG_STATE_HOME/norvale/backup (normally ~/.local/state/norvale/backup). A backup is
// named after the file, "NAME.norvale-backup-XXXXXX"; one that is left there (the program
// was killed at that moment, or the old bytes could not be put back) is never deleted
// by the program.
QString backup_folder();

}  // namespace norvale
