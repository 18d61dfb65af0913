// The window's own fixed texts: its questions and the prompts that only a window has. The
// sentences a conversion ends with are core's (core/convert/messages.h), shared with the
// command line.
#pragma once

#include <QString>

namespace norvale::window_texts {

inline const QString overwrite = QStringLiteral(
    "書き出しファイルと同じ名前のファイルがあります。\r\n上書きしてよろしいですか？");
inline const QString overwrite_title = QStringLiteral("どうする？");
inline const QString page_not_opened = QStringLiteral("ページ「%1」をブラウザで開けませんでした。");

inline const QString quit =
    QStringLiteral("ご利用ありがとうございました。終了してよろしいですか？");
inline const QString quit_title = QStringLiteral("終了する？");

// A colour box left with a code that is no colour.
inline const QString bad_color_left =
    QStringLiteral("その色には設定できなようです。\r\n最初の値に戻しますか？");
inline const QString bad_color_left_title = QStringLiteral("色ダメ");

// The progress dialog: what is being done (the text's file name), and its last moments.
inline const QString converting = QStringLiteral("「%1」をHTMLにしています…");
inline const QString saving = QStringLiteral("ページを保存しています…");

// Several texts dropped on the window: the question before (%1 texts, %2 pages that are
// there already), the progress (%1 the text's file name, %2 of %3), and the end (%1 pages
// written of %2 texts), with a line for each text that failed or had unreadable parts.
inline const QString set_question = QStringLiteral(
    "%1 個のテキストをそれぞれHTMLにします。\r\nそのうち %2 個は、すでにあるページを置き換えます。"
    "\r\nよろしいですか？");
inline const QString set_question_new =
    QStringLiteral("%1 個のテキストをそれぞれHTMLにします。\r\nよろしいですか？");
inline const QString set_converting = QStringLiteral("「%1」をHTMLにしています…（%2 / %3）");
inline const QString set_written =
    QStringLiteral("%2 個のテキストのうち、%1 個のページを書き出しました。");
inline const QString set_stopped =
    QStringLiteral("途中で中止しました。%2 個のテキストのうち、%1 個のページを書き出しました。");
inline const QString set_failed = QStringLiteral("「%1」：%2");
inline const QString set_unreadable =
    QStringLiteral("「%1」：ページは書き出しましたが、文字コードを判別できない部分がありました。");

// A page that a write in place left half written (its old bytes in a backup), and what
// became of putting it back.
inline const QString left_half_written = QStringLiteral(
    "前回、ページ「%1」を書き出している途中で norvale が止まったため、このページは"
    "書きかけかもしれません。\r\n元のページは「%2」に残っています。\r\n"
    "元のページに戻しますか？\r\n"
    "（「いいえ」のときはどちらもそのまま残し、このバックアップがある間は次回もお尋ねします）");
inline const QString left_half_written_title = QStringLiteral("元に戻す？");
inline const QString put_back_done = QStringLiteral("ページ「%1」を元に戻しました。");
inline const QString put_back_failed = QStringLiteral(
    "ページ「%1」を元に戻せませんでした。\r\n元のページは「%2」にそのまま残っています。");

}  // namespace norvale::window_texts
