#include "core/convert/messages.h"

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
        case file_reason::not_a_text:
            why = QStringLiteral("テキストファイルではないようです。");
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

QString encoding_name(text_encoding encoding) {
    switch (encoding) {
        case text_encoding::cp932:
            return QStringLiteral("シフトJIS");
        case text_encoding::eucjp:
            return QStringLiteral("EUC-JP");
        case text_encoding::iso2022jp:
            return QStringLiteral("JIS");
        case text_encoding::utf16le:
        case text_encoding::utf16be:
            return QStringLiteral("UTF-16");
        case text_encoding::utf32le:
        case text_encoding::utf32be:
            return QStringLiteral("UTF-32");
        case text_encoding::unknown:
        case text_encoding::utf8:
            break;
    }
    return QStringLiteral("UTF-8");
}

QString outcome_text(const convert_outcome& outcome) {
    switch (outcome.reason) {
        case convert_reason::ready:
            break;
        case convert_reason::done: {
            QString text = convert_texts::done;
            if (outcome.unreadable_part)
                text += QStringLiteral("\r\n") + convert_texts::unreadable_part;
            if (outcome.guessed_encoding) {
                text += QStringLiteral("\r\n") + convert_texts::encoding_guessed.arg(
                                                     encoding_name(*outcome.guessed_encoding));
            }
            return text;
        }
        case convert_reason::bad_color:
            return convert_texts::color_error;
        case convert_reason::input_missing:
            return convert_texts::input_missing;
        case convert_reason::output_is_input:
            return convert_texts::output_is_input;
        case convert_reason::output_kept:
            return QStringLiteral("書き出しファイルがすでにあるので、変換しませんでした。");
        case convert_reason::cancelled:
            return convert_texts::stopped;
        case convert_reason::not_a_text:
            return convert_texts::not_a_text.arg(outcome.error ? outcome.error->path : QString());
        case convert_reason::input_unreadable:
        case convert_reason::failed:
            if (outcome.error) return file_error_text(*outcome.error);
            break;
    }
    return {};
}

}  // namespace norvale
