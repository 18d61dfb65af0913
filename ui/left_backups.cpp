// The window's side of pages left half written: core finds them and puts one back, the
// window asks.
#include "core/output/left_backups.h"
#include "ui/frm_main.h"
#include "ui/messages.h"

namespace norvale {

void frm_main::offer_left_backups(const QString& path) {
    const QList<left_backup> found = left_backups();
    QList<left_backup> asked = found;
    if (!path.isEmpty()) {
        const auto one = left_backup_for(found, path);
        asked = one ? QList<left_backup>{*one} : QList<left_backup>{};
    }
    for (const left_backup& left : asked) {
        if (prompt(window_texts::left_half_written.arg(left.page, left.backup), prompt_kind::yes_no,
                   window_texts::left_half_written_title) != prompt_answer::yes) {
            continue;
        }
        if (put_back(left)) {
            prompt(window_texts::put_back_failed.arg(left.page, left.backup), prompt_kind::ok_only);
        } else {
            prompt(window_texts::put_back_done.arg(left.page), prompt_kind::ok_only);
        }
    }
}

}  // namespace norvale
