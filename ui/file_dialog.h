// The window's file-open dialog, and its test seam; the real dialog is the default.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace norvale {

// The window's file-open dialog and what it keeps between uses.
struct open_file_dialog {
    QString title;
    QString filter;  // "description | pattern", and more such pairs after a "|"
    QString initial_folder;
    QString file_name;
    QStringList other_files;  // after a choice of several: the rest, after file_name
};

// Shows the dialog modally, where one file or several may be chosen; on a choice file_name
// becomes the first chosen file's full path and other_files the rest (empty for one file),
// on cancel both stay as they were. True when a file was chosen.
bool show_open(QWidget* parent, open_file_dialog& dialog);

// The filter in the form Qt's dialog reads: "テキストファイル(*.txt) | *.txt" gives
// "テキストファイル(*.txt)"; further "description | pattern" pairs become further filters,
// after ";;".
QString qt_name_filter(const QString& filter);

// Test seam for the file-open dialog: the next answers, a path or a cancel (nullopt).
namespace file_dialog_seam {
void begin();
void end();
void choose_next(std::optional<QString> path);
void choose_next_files(const QStringList& paths);  // several chosen at once
QList<open_file_dialog> take_shown();              // the dialog as it was when shown
qsizetype unused_answers();
}  // namespace file_dialog_seam

}  // namespace norvale
