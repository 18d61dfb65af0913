#include "core/convert/convert.h"

#include "core/output/safe_output.h"
#include "core/page/color_code.h"
#include "core/text/cp932.h"

#include <memory>

namespace norvale {

QString file_error_text(const file_error& error) {
    QString what;
    switch (error.role) {
        case file_role::input:
            what = QStringLiteral("テキストファイル「%1」を読み込めませんでした。");
            break;
        case file_role::output:
            what = QStringLiteral("書き出しファイル「%1」に書き込めませんでした。");
            break;
        case file_role::settings:
            what = QStringLiteral("設定ファイル「%1」を保存できませんでした。");
            break;
    }
    what = what.arg(error.path);
    // The fault of a folder used on the way is told as such, not as the file's own.
    const QString where =
        error.work_folder.isEmpty()
            ? QString()
            : QStringLiteral("作業用のフォルダ「%1」で問題が起きました。").arg(error.work_folder);
    QString why;
    switch (error.reason) {
        case file_reason::not_found:
            why = error.path.isEmpty() ? QStringLiteral("ファイル名が空のようです。")
                                       : QStringLiteral("ファイルが見つからないようです。");
            break;
        case file_reason::not_a_file:
            why = QStringLiteral("フォルダなど、ふつうのファイルではないようです。");
            break;
        case file_reason::cannot_open:
            why = QStringLiteral("ファイルを開く権限がないようです。");
            break;
        case file_reason::read_failed:
            why = QStringLiteral("読み込みの途中で失敗しました。");
            break;
        case file_reason::too_large:
            why = QStringLiteral("ファイルが大きすぎて、メモリに入りきらないようです。");
            break;
        case file_reason::folder_missing:
            why = QStringLiteral("保存先のフォルダが見つからないようです。");
            break;
        case file_reason::name_too_long:
            why = QStringLiteral("ファイル名が長すぎるようです。");
            break;
        case file_reason::path_too_long:
            why = QStringLiteral("フォルダとファイル名を合わせたパスが長すぎるようです。");
            break;
        case file_reason::read_only:
            why = QStringLiteral("保存先が読み取り専用のようです。");
            break;
        case file_reason::no_permission:
            why = QStringLiteral("書き込む権限がないようです。");
            break;
        case file_reason::disk_full:
            why = QStringLiteral("ディスクの空きが足りないようです。");
            break;
        case file_reason::file_too_large:
            why = QStringLiteral("ファイルが大きすぎて書き込めないようです。");
            break;
        case file_reason::io_error:
            why = QStringLiteral("ディスクの読み書きでエラーが起きたようです。");
            break;
        case file_reason::cannot_write:
            why = QStringLiteral("書き込みの途中で失敗しました。");
            break;
        case file_reason::busy:
            why = QStringLiteral(
                "ほかのプログラムが同じファイルに書き込んでいるところのようです。"
                "しばらくしてからもう一度お試しください。");
            break;
        case file_reason::cancelled:
            why = QStringLiteral("変換を中止しました。");
            break;
        case file_reason::foreign_link:
            why = QStringLiteral(
                      "「%1」はほかのユーザーのリンクで、「%2」を指しています。"
                      "だれでも書き込めるフォルダにあるリンクなので、たどらずに止めました。"
                      "何も書き込んでいません。")
                      .arg(error.link, error.link_target);
            break;
    }
    QString fate;
    switch (error.old) {
        case old_file::none:
            break;
        case old_file::unchanged:
            fate = QStringLiteral("\r\n元のファイルはそのまま残っています。");
            break;
        case old_file::lost:
            fate = QStringLiteral(
                       "\r\n元のファイルを元に戻せませんでした。元の内容は「%1」に残っています。")
                       .arg(error.kept_at);
            break;
    }
    return what + QStringLiteral("\r\n") + where + why + fate;
}

void run_convert(main_window_view& view) {
    std::array<QByteArray, color_box_count> colors;
    for (int i = 0; i < color_box_count; ++i) {
        const QString code = view.color_text(i);
        const auto value = code_to_color(code);
        if (!value) {
            view.prompt(convert_texts::color_error, prompt_kind::ok_only);
            view.focus_color(i);
            return;
        }
        if (i == 0) {
            view.set_label_back_color(0, *value);
        } else {
            view.set_label_fore_color(i, *value);
        }
        colors[i] = encode_cp932_html(code);
    }

    const QString input_path = view.text(text_box::input);
    if (const auto problem = input_problem(input_path)) {
        // A text that is not there is told in the command's own words; one that is there
        // but cannot be read, with the reason.
        view.prompt(problem->reason == file_reason::not_found ? convert_texts::input_missing
                                                              : file_error_text(*problem),
                    prompt_kind::ok_only);
        view.focus(text_box::input);
        return;
    }

    // Off the window's thread: a text that is one huge line is read whole.
    const auto first_error = view.run_in_background(input_path, [input_path](work_progress& p) {
        return read_first_line(input_path, &p).error;
    });
    if (first_error && first_error->reason == file_reason::cancelled) {
        view.prompt(convert_texts::stopped, prompt_kind::ok_only);
        return;
    }
    if (first_error) {
        view.prompt(file_error_text(*first_error), prompt_kind::ok_only);
        view.focus(text_box::input);
        return;
    }

    const QString output_path = view.text(text_box::output);
    // Replacing the text by its own page would lose the only copy of the text.
    if (same_file(input_path, output_path)) {
        view.prompt(convert_texts::output_is_input, prompt_kind::ok_only);
        view.focus(text_box::output);
        return;
    }
    // Another user's link in a shared folder is refused before the question, which would
    // name only the link.
    if (const auto refused = follow_links(output_path, file_role::output).refused) {
        view.prompt(file_error_text(*refused), prompt_kind::ok_only);
        view.focus(text_box::output);
        return;
    }
    // Asked for anything that would be replaced, also a file we may not read: replacing
    // it unasked would lose it.
    if (exists_as_file(output_path) &&
        view.prompt(convert_texts::overwrite, prompt_kind::yes_no,
                    convert_texts::overwrite_title) != prompt_answer::yes) {
        view.focus(text_box::output);
        return;
    }

    const html_version mode =
        view.html401_selected() ? html_version::html401 : html_version::xhtml10;
    const break_kind breaks =
        view.break_markers_selected() ? break_kind::markers : break_kind::preformatted;

    const markup_handling markup =
        view.markup_as_text() ? markup_handling::as_text : markup_handling::as_markup;
    // A typed title is shown as typed as well: its <, > and & become references before
    // the characters the code page lacks do, so those stay references.
    QString typed = view.text(text_box::title);
    if (markup == markup_handling::as_text) {
        typed.replace(u'&', QStringLiteral("&amp;"))
            .replace(u'<', QStringLiteral("&lt;"))
            .replace(u'>', QStringLiteral("&gt;"));
    }
    const page_title title = view.title_from_first_line()
                                 ? page_title::first_line(view.trim_title())
                                 : page_title(encode_cp932_html(typed));

    // Filled in by the work, read once it has ended; shared, as a stopped work may end later.
    const auto report = std::make_shared<page_report>();
    const auto error = view.run_in_background(input_path, [=](work_progress& p) {
        return write_page(input_path, output_path, mode, breaks, colors, title, &p, report.get(),
                          markup);
    });
    if (error && error->reason == file_reason::cancelled) {
        view.prompt(convert_texts::stopped, prompt_kind::ok_only);
        return;
    }
    if (error) {
        view.prompt(file_error_text(*error), prompt_kind::ok_only);
        view.focus(error->role == file_role::input ? text_box::input : text_box::output);
        return;
    }
    const QString done = report->unreadable_part
                             ? convert_texts::done + QStringLiteral("\r\n") +
                                   convert_texts::unreadable_part
                             : convert_texts::done;
    if (view.prompt(done, prompt_kind::ok_or_open_page) == prompt_answer::open_page &&
        !view.open_page(output_path)) {
        view.prompt(convert_texts::page_not_opened.arg(output_path), prompt_kind::ok_only);
    }
}

}  // namespace norvale
