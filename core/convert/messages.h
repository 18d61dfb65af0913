// The sentences a conversion ends with, the same in the window's prompts and on a command
// line: every fixed text about a conversion's outcome and a file's failure is here.
#pragma once

#include "core/convert/convert.h"
#include "core/output/file_error.h"

#include <QString>

namespace norvale {

namespace convert_texts {
inline const QString color_error =
    QStringLiteral("色の設定がおかしいようです。ご確認いただけますか？");
inline const QString input_missing =
    QStringLiteral("指定されたテキストファイルが見つからないようです。ご確認いただけますか？");
inline const QString output_is_input =
    QStringLiteral("書き出しファイルが読み込みファイルと同じです。別の名前を指定してください。");
inline const QString done =
    QStringLiteral("終了したようです。書き出しファイルをご確認いただけますか？");
// Added to done when some of the text decoded to no character.
inline const QString unreadable_part =
    QStringLiteral("ただし、文字コードを判別できない部分がありました。");
// Added to done when the text read as well in another encoding; %1: the one it was read in.
inline const QString encoding_guessed =
    QStringLiteral("ただし、文字コードがはっきりしないため、%1として読みました。");
// Added to done for markup the browser hides: %1 the line, %2 the place as written.
inline const QString hidden_tag = QStringLiteral(
    "ただし、%1行目の「%2」はタグとみなされ、ページには表示されません。"
    "「<、>、& を文字として表示する」を選ぶと、そのまま表示されます。");
inline const QString hidden_reference = QStringLiteral(
    "ただし、%1行目の「%2」は文字参照とみなされ、ページには正しく表示されません。"
    "「<、>、& を文字として表示する」を選ぶと、そのまま表示されます。");
// %1: the input's path.
inline const QString not_a_text = QStringLiteral("「%1」はテキストファイルではないようです。");
inline const QString stopped =
    QStringLiteral("変換を中止しました。書き出しファイルは変更されていません。");
// A page that was there already and was to be kept.
inline const QString output_kept =
    QStringLiteral("書き出しファイルがすでにあるので、変換しませんでした。");
}  // namespace convert_texts

// The window speaks Japanese whatever the locale; a command line follows the locale.
enum class text_language { japanese, english };

// The prompt text for a failed read or write, naming the file and what went wrong.
QString file_error_text(const file_error& error, text_language language = text_language::japanese);

// The name the prompts give an encoding.
QString encoding_name(text_encoding encoding);

// What a done outcome adds to its sentence (unreadable parts, a guessed encoding), or "".
QString done_remarks(const convert_outcome& outcome,
                     text_language language = text_language::japanese);

// What outcome says to the user: for every reason but ready. Lines are broken by CR LF.
QString outcome_text(const convert_outcome& outcome,
                     text_language language = text_language::japanese);

}  // namespace norvale
