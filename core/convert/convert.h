// The Convert command: checks the colours and the files, then writes the page.
#pragma once

#include "core/convert/main_window_view.h"
#include "core/page/page_writer.h"

#include <QByteArray>
#include <QString>

namespace norvale {

namespace convert_texts {
inline const QString color_error =
    QStringLiteral("色の設定がおかしいようです。ご確認いただけますか？");
inline const QString input_missing =
    QStringLiteral("指定されたテキストファイルが見つからないようです。ご確認いただけますか？");
inline const QString overwrite = QStringLiteral(
    "書き出しファイルと同じ名前のファイルがあります。\r\n上書きしてよろしいですか？");
inline const QString output_is_input = QStringLiteral(
    "書き出しファイルが読み込みファイルと同じです。別の名前を指定してください。");
inline const QString overwrite_title = QStringLiteral("どうする？");
inline const QString done =
    QStringLiteral("終了したようです。書き出しファイルをご確認いただけますか？");
// Added to done when some of the text decoded to no character.
inline const QString unreadable_part =
    QStringLiteral("ただし、文字コードを判別できない部分がありました。");
inline const QString page_not_opened =
    QStringLiteral("ページ「%1」をブラウザで開けませんでした。");
inline const QString stopped =
    QStringLiteral("変換を中止しました。書き出しファイルは変更されていません。");
}  // namespace convert_texts

// The prompt text for a failed read or write, naming the file and what went wrong.
QString file_error_text(const file_error& error);

void run_convert(main_window_view& view);

}  // namespace norvale
