// The Browse button: pick the input text, propose the page beside it.
#include "core/paths.h"
#include "ui/frm_main.h"

namespace norvale {

void frm_main::cmd_text_click() {
    show_open(this, CommonDialog1);
    // On cancel the dialog still holds its previous choice (empty the first time).
    open_text(CommonDialog1.file_name);
}

void frm_main::open_text(const QString& path) {
    txt_text->setText(path);
    CommonDialog1.initial_folder = txt_text->text();
    const QString output = derive_output_path(txt_text->text());
    if (!output.isEmpty()) txt_output->setText(output);
}

}  // namespace norvale
