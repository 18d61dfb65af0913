// Writing a file so that it is never lost: the old file at the path is replaced only by a
// complete new one, and a failure leaves it as it was.
#pragma once

#include "core/file_error.h"

#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <optional>

namespace norvale {

// A file being written. open(), then write() in pieces, then commit(); destroying it
// uncommitted abandons the new content and leaves the old file.
class output_file {
public:
    output_file(const QString& path, file_role role);
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    std::optional<file_error> open();
    // False once any write has failed; later writes are skipped.
    bool write(QByteArrayView bytes);
    // Throws away what was written so far and starts the file again, empty.
    bool restart();
    std::optional<file_error> commit();
    // A failure of this file for reason, saying whether an old file stood at its path.
    file_error error(file_reason reason) const;

private:
    std::optional<file_error> replace_in_place();

    QString path_;
    file_role role_;
    bool existed_ = false;
    bool in_place_ = false;
    int write_errno_ = 0;  // 0 while every write has succeeded
    QSaveFile atomic_;
    QTemporaryFile page_;  // the whole new content, when written in place
};

// Puts bytes at path in one piece, as output_file does.
std::optional<file_error> save_file(const QString& path, QByteArrayView bytes, file_role role);

// Test seam: the folder's refusal of new files, and a hook before each piece that the
// in-place mode writes over the old file (offset: where the piece goes).
namespace output_seam {
inline bool refuse_new_files = false;
inline std::function<void(qint64 offset)> before_in_place_piece;
}  // namespace output_seam

}  // namespace norvale
