#include "settings/settings_file.h"

#include "core/convert/paths.h"
#include "core/output/safe_output.h"
#include "core/page/color_code.h"
#include "core/page/page_writer.h"  // opens_for_reading
#include "core/text/cp932.h"
#include "core/text/line_splitter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

namespace norvale {

namespace {

// The ten records of the first version, and after them whether <, > and & are shown as
// text (0: as markup) and whether ruby notation becomes ruby (0: no). A file of ten
// records reads as markup, one of ten or eleven without ruby.
constexpr int record_count = 12;

const QString labels[record_count] = {
    QStringLiteral("改行モード:"),       QStringLiteral("タイトルモード:"),
    QStringLiteral("前回使用タイトル:"), QStringLiteral("背景色:"),
    QStringLiteral("テキスト色:"),       QStringLiteral("リンク色:"),
    QStringLiteral("既読リンク色:"),     QStringLiteral("アクティブリンク色:"),
    QStringLiteral("HTMLモード:"),       QStringLiteral("前回使用テキストファイル所在パス:"),
    QStringLiteral("記号表示モード:"),   QStringLiteral("ルビ変換モード:"),
};

// The HTMLモード record: 0 and 1 the classic flavours, 2 HTML5.
QString html_type_value(html_version type) {
    switch (type) {
        case html_version::html401:
            return QStringLiteral("0");
        case html_version::xhtml10:
            return QStringLiteral("1");
        case html_version::html5:
            return QStringLiteral("2");
    }
    return QStringLiteral("0");
}

// A settings file is a few hundred bytes; a title box holds at most 32767 characters.
// Reading stops here, so a huge file cannot stall the start.
constexpr qint64 read_limit = 4 << 20;

QString title_mode(const main_window_view& w) {
    if (!w.title_from_first_line()) return QStringLiteral("0");
    return w.trim_title() ? QStringLiteral("2") : QStringLiteral("1");
}

void restore_color(main_window_view& w, int index, const QString& value) {
    const auto color = code_to_color(value);
    if (!color) return;
    w.set_color_text(index, value.left(2) + value.mid(2, 2) + value.right(2));
    w.show_color(index, *color);
}

void restore_record(main_window_view& w, int n, const QString& record,
                    const QString& program_folder) {
    const qsizetype c = record.indexOf(u':') + 1;  // 1-based colon position, 0 for none
    auto value = [&](qsizetype length) { return record.mid(c, std::max<qsizetype>(length, 0)); };
    // The value up to, not including, the record's last character (its ';').
    const QString to_last = value(record.size() - c - 1);
    switch (n) {
        case 1:
            if (value(1) == u"0" || value(1) == u"1") w.select_break_markers(value(1) == u"0");
            break;
        case 2:
            if (value(1) == u"0") w.set_title_checks(false, false);
            if (value(1) == u"1") w.set_title_checks(true, false);
            if (value(1) == u"2") w.set_title_checks(true, true);
            break;
        case 3:
            // Saved as page source: characters the code page lacks come back from their
            // references, so the box shows what was typed.
            if (w.is_title_box_enabled()) {
                w.set_text(text_box::title, restore_references(to_last));
            }
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            restore_color(w, n - 4, value(whole_code_length));
            break;
        case 9:
            for (html_version type :
                 {html_version::html401, html_version::xhtml10, html_version::html5}) {
                if (value(1) != html_type_value(type)) continue;
                w.select_html_type(type);
                w.set_break_marker_caption(type == html_version::xhtml10 ? QStringLiteral("<br />")
                                                                         : QStringLiteral("<br>"));
            }
            break;
        case 10:
            w.set_dialog_initial_folder(to_last.isEmpty() ? program_folder : to_last);
            break;
        case 11:
            if (value(1) == u"0" || value(1) == u"1") w.set_markup_as_text(value(1) == u"1");
            break;
        case 12:
            if (value(1) == u"0" || value(1) == u"1") w.set_ruby_notation(value(1) == u"1");
            break;
        default:
            break;
    }
}

}  // namespace

settings_location built_settings_location() {
#ifdef NORVALE_SETTINGS_BESIDE_PROGRAM
    return settings_location::beside_program;
#else
    return settings_location::user_config;
#endif
}

settings_location usable_settings_location(settings_location built, const QString& program_folder) {
    if (built == settings_location::user_config) return built;
    const QFileInfo folder(program_folder);
    const QFileInfo file(program_folder + QStringLiteral("/norvale.ini"));
    const bool writable = folder.isWritable() && (!file.exists() || file.isWritable());
    return writable ? built : settings_location::user_config;
}

QString settings_file_path(settings_location where) {
    if (where == settings_location::beside_program) {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/norvale.ini");
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/norvale/norvale.ini");
}

QString default_dialog_folder(settings_location where) {
    const QString folder = where == settings_location::beside_program
                               ? QCoreApplication::applicationDirPath()
                               : QDir::homePath();
    return QDir::toNativeSeparators(folder) + QDir::separator();
}

QByteArray settings_text(const main_window_view& w) {
    QString folder = folder_of(w.text(text_box::input));
    // A folder that code page 932 cannot spell would come back as another path: an empty
    // one sends the dialog to the program's folder instead.
    // A line break in a value would end its record early and shift every record after it.
    if (!fits_cp932(folder) || one_line(folder) != folder) folder.clear();
    const QString values[record_count] = {
        w.break_markers_selected() ? QStringLiteral("0") : QStringLiteral("1"),
        title_mode(w),
        one_line(w.text(text_box::title)),
        w.color_text(0),
        w.color_text(1),
        w.color_text(2),
        w.color_text(3),
        w.color_text(4),
        html_type_value(w.html_type()),
        folder,
        w.markup_as_text() ? QStringLiteral("1") : QStringLiteral("0"),
        w.ruby_notation() ? QStringLiteral("1") : QStringLiteral("0"),
    };
    QByteArray text;
    for (int i = 0; i < record_count; ++i) {
        // The title is HTML source: a reference for a character the code page lacks
        // gives the same page after a restart.
        text += encode_cp932_html(labels[i] + values[i] + u';') + "\r\n";
    }
    return text;
}

std::optional<file_error> write_settings(const main_window_view& window, const QString& path,
                                         bool create_folder) {
    // A folder that cannot be made is reported by the save, which then finds it missing.
    if (create_folder) QDir().mkpath(QFileInfo(path).absolutePath());
    return save_file(path, settings_text(window), file_role::settings);
}

void read_settings(main_window_view& w, const QString& path, const QString& program_folder) {
    if (!opens_for_reading(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.read(read_limit);

    // One record a line: a comma or a quote in a title or a folder is an ordinary
    // character and must not shift the records after it.
    QList<QByteArray> records;
    line_splitter splitter;
    auto on_line = [&](QByteArrayView line) {
        if (records.size() < record_count) records.append(line.toByteArray());
    };
    splitter.feed(bytes, on_line);
    splitter.finish(on_line);
    for (qsizetype i = 0; i < records.size(); ++i) {
        restore_record(w, int(i + 1), decode_cp932(records[i]), program_folder);
    }
}

}  // namespace norvale
