/*
 * Shows a file-open dialog and writes the choice back into the caller's open_file_dialog or, while
 * the test seam is active, takes the next queued answer without opening a window. Both ways meet
 * at the end of show_open, so a test runs the same handling of the result as a real choice. The
 * seam's state is one static object: answers and records stay between calls until begin or end
 * replaces it.
 */
#include "ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <deque>

namespace norvale {

namespace {

struct file_dialog_seam_state {
    bool active = false;
    std::deque<std::optional<QStringList>> answers;
    QList<open_file_dialog> shown;
};
file_dialog_seam_state& file_dialogs() {
    static file_dialog_seam_state state;
    return state;
}

}  // namespace

QString qt_name_filter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    if (parts.size() < 2) return filter.trimmed();
    QStringList filters;
    // The bound i + 1 leaves out a last part that has no partner: three parts give one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        // A description that already holds its pattern in brackets is kept; otherwise "Text |
        // *.txt" becomes "Text (*.txt)".
        filters << (description.contains(u'(' + pattern + u')')
                        ? description
                        : description + QStringLiteral(" (") + pattern + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool show_open(QWidget* parent, open_file_dialog& dialog) {
    auto& seam = file_dialogs();
    std::optional<QStringList> chosen;
    if (seam.active) {
        seam.shown.append(dialog);
        // With no answer queued, chosen stays unset and the call ends as a cancel.
        if (!seam.answers.empty()) {
            chosen = seam.answers.front();
            seam.answers.pop_front();
        }
    } else {
        QFileDialog box(parent, dialog.title);
        box.setFileMode(QFileDialog::ExistingFiles);
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setNameFilter(qt_name_filter(dialog.filter));
        // The initial folder may name a file (the previous choice): open in its folder
        // with that file selected.
        const QFileInfo start(dialog.initial_folder);
        if (start.isFile()) {
            box.setDirectory(start.absolutePath());
            box.selectFile(start.fileName());
        } else if (!dialog.initial_folder.isEmpty()) {
            box.setDirectory(dialog.initial_folder);
        }
        if (box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty()) {
            chosen.emplace();
            for (const QString& file : box.selectedFiles())
                chosen->append(QDir::toNativeSeparators(file));
        }
    }
    if (!chosen || chosen->isEmpty()) return false;
    // takeFirst shortens the list, so it must come before the copy: a, b, c gives file_name a and
    // other_files b, c.
    dialog.file_name = chosen->takeFirst();
    dialog.other_files = *chosen;
    return true;
}

namespace file_dialog_seam {
void begin() {
    file_dialogs() = file_dialog_seam_state{};
    file_dialogs().active = true;
}
void end() {
    file_dialogs() = file_dialog_seam_state{};
}
void choose_next(std::optional<QString> path) {
    file_dialogs().answers.push_back(path ? std::optional(QStringList{*path}) : std::nullopt);
}
void choose_next_files(const QStringList& paths) {
    file_dialogs().answers.push_back(paths);
}
QList<open_file_dialog> take_shown() {
    return std::exchange(file_dialogs().shown, {});
}
qsizetype unused_answers() {
    return qsizetype(file_dialogs().answers.size());
}
}  // namespace file_dialog_seam

}  // namespace norvale
