// What went wrong with a file, in terms the window can put into words.
#pragma once

#include <QString>

namespace norvale {

enum class file_role { input, output, settings };

enum class file_reason {
    not_found,        // nothing at the path (or an empty path)
    not_a_file,       // a folder, a device, a pipe
    cannot_open,      // it exists but refuses us, most often for lack of rights
    read_failed,      // it broke off while being read
    too_large,        // memory cannot hold what it needs
    folder_missing,   // the folder of an output path does not exist
    name_too_long,    // a name longer than the file system takes
    path_too_long,    // a whole path longer than the system takes
    read_only,        // the file system is mounted read-only
    no_permission,    // the system refused the write for lack of rights
    disk_full,        // no space left, or the user's quota is used up
    file_too_large,   // the file would exceed what the file system or a limit allows
    io_error,         // the device reported a fault
    cannot_write,     // writing broke off for another reason
    busy,             // another program is replacing the same file just now
    foreign_link,     // another user's link in a shared folder: not followed
    kept_growing,     // the text grew on and on while it was read
    name_unreadable,  // the name held bytes that are no characters, and lost them
    cancelled,        // the user stopped the work; nothing was written
    not_a_text,       // an input that is some other kind of file (a picture, a program)
};

// What became of a file that stood at an output path when writing it failed.
enum class old_file {
    none,       // there was none
    unchanged,  // it is there byte for byte as before
    lost,       // it could not be put back; its bytes are at file_error::kept_at
};

struct file_error {
    file_role role;
    file_reason reason;
    QString path;
    old_file old = old_file::none;
    QString kept_at;
    // Set when the fault lies with a folder the writing used on the way (the temporary
    // folder, the folder of the backup), not with the file's own place.
    QString work_folder;
    // For foreign_link: the link that was not followed, and what it says it points to.
    QString link = {};
    QString link_target = {};
};

// The reason for a failed write that the system reported as errno value error, or
// fallback when that value says nothing more precise.
file_reason reason_for_errno(int error, file_reason fallback);

}  // namespace norvale
