/*
 * Puts the end of a conversion, or the failure of a file, into Japanese or English words for the
 * user. outcome_text picks a sentence by the outcome's reason, lets done_remarks add what was
 * doubtful about a finished page, and hands a failed read or write to file_error_text. That one
 * joins what failed, where, why and what became of the old file, with the placeholders of each
 * part filled before the joining. No state is kept between calls: the language is handed down from
 * one function to the next.
 */
#include "core/convert/messages.h"

#include <QStringList>

namespace norvale {

namespace {

// One message in both languages, held as null-terminated UTF-16 literals so that a table of them
// costs no QString. in() converts the one asked for and leaves any %1 in it for the caller to
// fill.
struct sentence {
    const char16_t* japanese;
    const char16_t* english;
    QString in(text_language language) const {
        return QString::fromUtf16(language == text_language::japanese ? japanese : english);
    }
};

// Each sentence has one %1, which file_error_text fills with the path. settings leaves the switch
// for the last return, which a value outside the enumeration would get too. There is no default
// label, so a compiler that warns of unhandled enumerators points here when a role is added.
constexpr sentence role_sentence(file_role role) {
    switch (role) {
        case file_role::input:
            return {u"テキストファイル「%1」を読み込めませんでした。",
                    u"The text file \"%1\" could not be read."};
        case file_role::output:
            return {u"書き出しファイル「%1」に書き込めませんでした。",
                    u"The page \"%1\" could not be written."};
        case file_role::settings:
            break;
    }
    return {u"設定ファイル「%1」を保存できませんでした。",
            u"The settings file \"%1\" could not be saved."};
}

// foreign_link is the one reason whose text has placeholders, %1 for the link and %2 for its
// target, and file_error_text fills them for that reason alone. A placeholder put into another
// reason would reach the user as it stands.
sentence reason_sentence(const file_error& error) {
    switch (error.reason) {
        case file_reason::not_found:
            // An empty path shares this reason with a missing file. The quotes in the role's
            // sentence then stand empty, so the user is told that the name itself is lacking.
            if (error.path.isEmpty())
                return {u"ファイル名が空のようです。", u"The file name is empty."};
            return {u"ファイルが見つからないようです。", u"There is no such file."};
        case file_reason::not_a_file:
            return {u"フォルダなど、ふつうのファイルではないようです。",
                    u"It is a folder or another thing that is not a regular file."};
        case file_reason::cannot_open:
            return {u"ファイルを開く権限がないようです。", u"Permission to open it is denied."};
        case file_reason::read_failed:
            return {u"読み込みの途中で失敗しました。", u"Reading it broke off."};
        case file_reason::too_large:
            return {u"ファイルが大きすぎて、メモリに入りきらないようです。",
                    u"It is too large for the memory there is."};
        case file_reason::folder_missing:
            return {u"保存先のフォルダが見つからないようです。", u"Its folder does not exist."};
        case file_reason::name_too_long:
            return {u"ファイル名が長すぎるようです。", u"The file name is too long."};
        case file_reason::path_too_long:
            return {u"フォルダとファイル名を合わせたパスが長すぎるようです。",
                    u"The path, folders and name together, is too long."};
        case file_reason::read_only:
            return {u"保存先が読み取り専用のようです。", u"The file system is read-only."};
        case file_reason::no_permission:
            return {u"書き込む権限がないようです。", u"Permission to write is denied."};
        case file_reason::disk_full:
            return {u"ディスクの空きが足りないようです。",
                    u"There is not enough space on the disk."};
        case file_reason::file_too_large:
            return {u"ファイルが大きすぎて書き込めないようです。",
                    u"The file would be larger than may be written."};
        case file_reason::io_error:
            return {u"ディスクの読み書きでエラーが起きたようです。",
                    u"The disk reported an input/output error."};
        case file_reason::cannot_write:
            return {u"書き込みの途中で失敗しました。", u"Writing it broke off."};
        case file_reason::busy:
            return {
                u"ほかのプログラムが同じファイルに書き込んでいるところのようです。"
                u"しばらくしてからもう一度お試しください。",
                u"Another program is writing the same file just now; try again in a while."};
        // The text promises that nothing was written, so this reason fits a refusal made before
        // the page is touched, as follow_links makes it.
        case file_reason::foreign_link:
            return {
                u"「%1」はほかのユーザーのリンクで、「%2」を指しています。"
                u"だれでも書き込めるフォルダにあるリンクなので、たどらずに止めました。"
                u"何も書き込んでいません。",
                u"\"%1\" is another user's link, pointing to \"%2\", in a folder anyone may "
                u"write to: it was not followed, and nothing was written."};
        case file_reason::kept_growing:
            return {
                u"読み込んでいるあいだも大きくなり続けているので、読み込みを止めました。"
                u"書き出しファイルは変更していません。",
                u"It kept growing while it was read, so the reading was stopped; the page "
                u"was not changed."};
        case file_reason::name_unreadable:
            return {
                u"ファイル名に文字として読めない部分があるため、開けないようです。"
                u"ファイル名を変えてからお試しください。",
                u"Its name holds bytes that are no characters, so it cannot be opened; "
                u"rename it and try again."};
        case file_reason::not_a_text:
            return {u"テキストファイルではないようです。", u"It does not look like a text file."};
        // Shares the return after the switch with any value outside the enumeration.
        case file_reason::cancelled:
            break;
    }
    return {u"変換を中止しました。", u"The conversion was stopped."};
}

}  // namespace

// For an output with disk_full and old_file::unchanged the English text has three lines: the page
// could not be written, there is not enough space, the old file is as it was. where and fate stay
// empty when they do not apply, so the parts can be joined without further cases.
QString file_error_text(const file_error& error, text_language language) {
    // arg works on this part alone, so a path that itself holds "%1" comes out as written and is
    // not filled by a later arg.
    const QString what = role_sentence(error.role).in(language).arg(error.path);
    // The fault of a folder used on the way is told as such, not as the file's own.
    const QString where = error.work_folder.isEmpty()
                              ? QString()
                              : sentence{u"作業用のフォルダ「%1」で問題が起きました。",
                                         u"The fault lies with the work folder \"%1\". "}
                                    .in(language)
                                    .arg(error.work_folder);
    QString why = reason_sentence(error).in(language);
    // Both values go in with one call: with two chained ones, a "%2" in the link's name would be
    // replaced by the target.
    if (error.reason == file_reason::foreign_link) why = why.arg(error.link, error.link_target);
    QString fate;
    // Both fates begin with their own line break, so a failure without an old file does not end in
    // an empty line.
    switch (error.old) {
        case old_file::none:
            break;
        case old_file::unchanged:
            fate = sentence{u"\r\n元のファイルはそのまま残っています。",
                            u"\r\nThe old file is as it was."}
                       .in(language);
            break;
        // kept_at has to be set along with lost, as put_back does; otherwise the user reads an
        // empty name where the old content should be.
        case old_file::lost:
            fate =
                sentence{
                    u"\r\n元のファイルを元に戻せませんでした。元の内容は「%1」に残っています。",
                    u"\r\nThe old file could not be put back; its content is kept at "
                    u"\"%1\"."}
                    .in(language)
                    .arg(error.kept_at);
            break;
    }
    return what + QStringLiteral("\r\n") + where + why + fate;
}

// Byte order is left out, so the two UTF-16 forms share a name, as do the two UTF-32 forms, and
// unknown goes by UTF-8. The name for cp932 is the Japanese one in either language; done_remarks
// compares with that very literal, so the two must change together.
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

// The remarks are joined from a list, which puts a break between two of them and none at the ends.
// Up to three can come together; none gives an empty string, which outcome_text tests for.
QString done_remarks(const convert_outcome& outcome, text_language language) {
    QStringList remarks;
    if (outcome.unreadable_part) {
        // The Japanese wording is the same as convert_texts::unreadable_part, so a change has to
        // be made in both places.
        remarks << sentence{u"ただし、文字コードを判別できない部分がありました。",
                            u"But some parts of the text were in no encoding that could be told."}
                       .in(language);
    }
    if (outcome.guessed_encoding) {
        const QString name = encoding_name(*outcome.guessed_encoding);
        remarks << (language == text_language::japanese
                        ? convert_texts::encoding_guessed.arg(name)
                        : QStringLiteral("But its encoding was not clear: it was read as %1.")
                              .arg(name == u"シフトJIS" ? QStringLiteral("Shift_JIS") : name));
    }
    if (outcome.hidden) {
        const hidden_markup& h = *outcome.hidden;
        if (language == text_language::japanese) {
            // The line goes in first and the text last: the text comes from the user's file and
            // may hold a "%1" or "%2" of its own, which a later arg would replace.
            remarks << (h.reference ? convert_texts::hidden_reference : convert_texts::hidden_tag)
                           .arg(h.line)
                           .arg(h.text);
        } else {
            remarks << QStringLiteral(
                           "But \"%2\" on line %1 is taken for %3 and the page does not "
                           "show it; choosing to show <, > and & as text shows it as "
                           "written.")
                           .arg(h.line)
                           .arg(h.text, h.reference ? QStringLiteral("a reference")
                                                    : QStringLiteral("a tag"));
        }
    }
    return remarks.join(QStringLiteral("\r\n"));
}

// An empty result means ready, or a failed read or write that came without an error.
QString outcome_text(const convert_outcome& outcome, text_language language) {
    auto in = [language](const QString& japanese, const char16_t* english) {
        return language == text_language::japanese ? japanese : QString::fromUtf16(english);
    };
    switch (outcome.reason) {
        case convert_reason::ready:
            break;
        case convert_reason::done: {
            const QString done = in(convert_texts::done, u"Done; the page is written.");
            const QString remarks = done_remarks(outcome, language);
            // The break is added only with remarks, so a conversion without doubts ends in a
            // single sentence.
            return remarks.isEmpty() ? done : done + QStringLiteral("\r\n") + remarks;
        }
        case convert_reason::not_a_text:
            // The error is optional here: without one the sentence is still given, with nothing
            // between its quotes.
            return (language == text_language::japanese
                        ? convert_texts::not_a_text
                        : QStringLiteral("\"%1\" does not look like a text file."))
                .arg(outcome.error ? outcome.error->path : QString());
        case convert_reason::bad_color:
            return in(convert_texts::color_error, u"A colour code is not right; please check it.");
        case convert_reason::input_missing:
            return in(convert_texts::input_missing,
                      u"The text file given cannot be found; please check it.");
        case convert_reason::output_is_input:
            return in(convert_texts::output_is_input,
                      u"The page would replace its own text; give it another name.");
        case convert_reason::output_kept:
            return in(convert_texts::output_kept, u"A page is there already: not converted.");
        case convert_reason::cancelled:
            return in(convert_texts::stopped,
                      u"The conversion was stopped; the page is unchanged.");
        // One path serves both, since the role within the error already tells reading from
        // writing.
        case convert_reason::input_unreadable:
        case convert_reason::failed:
            if (outcome.error) return file_error_text(*outcome.error, language);
            break;
    }
    return {};
}

}  // namespace norvale
