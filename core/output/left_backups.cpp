/*
 * Finds old pages that a stopped write in place left in the backup folder, and puts one back on
 * request. left_backups goes through the notes and gives one entry for a page, left_backup_for
 * picks the entry for a path, and put_back writes its backup to the page. The state lies in the
 * folder on disk: backups go when they are incomplete, when the page equals the oldest one, or
 * after commit has reported no error.
 */
#include "core/output/left_backups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <algorithm>

namespace norvale {

namespace {

// 4 MiB, so that reading a large page does not take memory for the whole of it.
constexpr qint64 piece_size = 4 << 20;

// A file that cannot be opened counts as different, so a page that is gone keeps its backup and is
// still told.
bool same_bytes(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    if (fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        if (fa.read(piece_size) != fb.read(piece_size)) return false;
    }
    return fb.atEnd();
}

// The backup before its note, as the writer removes them.
void remove_backup(const QString& backup) {
    // A stop between the two removals leaves a note without a backup, which left_backups clears
    // next time. In the other order a backup would remain that no note leads to.
    QFile::remove(backup);
    QFile::remove(backup + page_note_ending);
}

}  // namespace

QList<left_backup> left_backups(const QString& folder) {
    struct found {
        QString backup;
        QDateTime made;
    };
    QMap<QString, QList<found>> by_page;
    const QFileInfoList notes = QDir(folder).entryInfoList(
        {QStringLiteral("*.norvale-backup-*") + page_note_ending}, QDir::Files, QDir::Name);
    for (const QFileInfo& note : notes) {
        QString backup = note.absoluteFilePath();
        backup.chop(page_note_ending.size());
        QFile file(note.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The page's path, then the size of its old bytes.
        const QList<QByteArray> lines = file.read(1 << 16).split('\n');
        // A note of "/w/a.htm", a line feed and "5120" gives that page and 5120. value() is empty
        // past the end, so a note without a size is skipped and left in place.
        const QString page = QFile::decodeName(lines.value(0));
        bool sized = false;
        const qint64 old_size = lines.value(1).toLongLong(&sized);
        if (page.isEmpty() || !sized) continue;
        const QFileInfo kept(backup);
        // Has to come before the size test: the backup of a write still going on may be shorter
        // than its note says, and would be removed under the writer.
        if (being_written_in_place(page)) continue;
        if (!kept.isFile() || kept.size() < old_size) {
            // Stopped while the backup was made or removed: the page was not touched then.
            remove_backup(backup);
            continue;
        }
        by_page[page].append({backup, kept.lastModified()});
    }
    QList<left_backup> left;
    for (auto it = by_page.begin(); it != by_page.end(); ++it) {
        auto& backups = it.value();
        // Of backups made at 10:00, 10:05 and 10:20, the first becomes backup and the others
        // later. Equal times keep the order of names from the listing.
        std::stable_sort(backups.begin(), backups.end(),
                         [](const found& a, const found& b) { return a.made < b.made; });
        left_backup one{it.key(), backups.first().backup, {}};
        for (qsizetype i = 1; i < backups.size(); ++i)
            one.later << backups[i].backup;
        if (same_bytes(one.page, one.backup)) {
            // Stopped before the page was touched, or after it was put back: nothing is
            // half written, and the old page is whole at its place.
            remove_backup(one.backup);
            for (const QString& later : one.later)
                remove_backup(later);
            continue;
        }
        left << one;
    }
    return left;
}

// Notes are matched by absolute path as text, so links are resolved first. A refused link is
// compared under its own path.
std::optional<left_backup> left_backup_for(const QList<left_backup>& left, const QString& path) {
    const output_target target = follow_links(path, file_role::output);
    const QString page = QFileInfo(target.path).absoluteFilePath();
    for (const left_backup& one : left) {
        if (one.page == page) return one;
    }
    return std::nullopt;
}

std::optional<file_error> put_back(const left_backup& left, output_hooks hooks) {
    QFile backup(left.backup);
    if (!backup.open(QIODevice::ReadOnly)) {
        return file_error{file_role::output, file_reason::cannot_open,
                          left.page,         old_file::lost,
                          left.backup,       {}};
    }
    output_file page(left.page, file_role::output, std::move(hooks));
    auto lost = [&](file_error error) {
        // Whatever became of the page, the old one is still in the backup.
        error.old = old_file::lost;
        error.kept_at = left.backup;
        return error;
    };
    if (auto error = page.open()) return lost(*error);
    while (!backup.atEnd()) {
        const QByteArray piece = backup.read(piece_size);
        if (piece.isEmpty() && backup.error() != QFile::NoError) {
            return lost(page.error(file_reason::read_failed));
        }
        // A refused write ends the loop, and commit's result then decides whether the backups may
        // go.
        if (!page.write(piece)) break;
    }
    if (auto error = page.commit()) return lost(*error);
    remove_backup(left.backup);
    for (const QString& later : left.later)
        remove_backup(later);
    return std::nullopt;
}

}  // namespace norvale
