// The Browse button and file drops: pick the input text, propose the page beside it.
#include "core/convert/paths.h"
#include "ui/file_drop.h"
#include "ui/frm_main.h"

#include <QDropEvent>
#include <QTimer>
#include <utility>

namespace norvale {

void frm_main::cmd_text_click() {
    const QString before = CommonDialog1.file_name;
    show_open(this, CommonDialog1);
    // Several texts chosen at once are converted as several dropped are, and the boxes and
    // the dialog's choice stay as they were.
    if (!CommonDialog1.other_files.isEmpty()) {
        QStringList texts{CommonDialog1.file_name};
        texts << std::exchange(CommonDialog1.other_files, {});
        CommonDialog1.file_name = before;
        convert_set(texts);
        return;
    }
    // On cancel the dialog still holds its previous choice (empty the first time).
    open_text(CommonDialog1.file_name);
}

void frm_main::accept_file_drops() {
    setAcceptDrops(true);
    txt_text->on_file_drop = [this](const QString& path) { open_text(path); };
    txt_output->on_file_drop = [this](const QString& path) { txt_output->setText(path); };
}

// A file dropped anywhere else on the window is the text to convert.
void frm_main::dragEnterEvent(QDragEnterEvent* event) {
    answer_link_drag(event);
}

void frm_main::dragMoveEvent(QDragMoveEvent* event) {
    answer_link_drag(event);
}

void frm_main::dropEvent(QDropEvent* event) {
    // Several texts are converted each into the page beside it. The question comes once
    // the drop has ended: a file manager waits for its answer until then.
    if (const QStringList paths = dropped_files(event->mimeData()); paths.size() > 1) {
        event->acceptProposedAction();
        QTimer::singleShot(0, this, [this, paths] { convert_set(paths); });
        return;
    }
    if (const auto path = dropped_file(event->mimeData())) {
        event->acceptProposedAction();
        open_text(*path);
    }
}

void frm_main::open_text(const QString& path) {
    txt_text->setText(path);
    CommonDialog1.initial_folder = txt_text->text();
    const QString output = derive_output_path(txt_text->text());
    if (!output.isEmpty()) txt_output->setText(output);
}

}  // namespace norvale
