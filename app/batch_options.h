// What `norvale --convert` is asked to do: the options of one conversion, taken from the
// window's settings file (or the design values), then from the command line.
#pragma once

#include "core/convert/convert.h"
#include "core/convert/main_window_view.h"
#include "core/convert/messages.h"

#include <QString>
#include <QStringList>

namespace norvale {

// Whether argv asks for a conversion without the window: --convert before any "--".
bool asks_to_convert(int argc, const char* const* argv);

// The window's options without the window: what the settings file is read into. It starts
// with the window's design values.
class plain_options : public main_window_view {
public:
    QString text(text_box box) const override { return texts_[int(box)]; }
    void set_text(text_box box, const QString& text) override { texts_[int(box)] = text; }
    bool is_title_box_enabled() const override { return !first_line_; }
    void focus(text_box) override {}
    QString color_text(int index) const override { return colors_[index]; }
    void set_color_text(int index, const QString& text) override { colors_[index] = text; }
    void focus_color(int) override {}
    void show_color(int, std::int32_t) override {}
    bool title_from_first_line() const override { return first_line_; }
    bool trim_title() const override { return trim_; }
    void set_title_checks(bool from_first_line, bool trim) override {
        first_line_ = from_first_line;
        trim_ = trim;
    }
    bool break_markers_selected() const override { return markers_; }
    void select_break_markers(bool markers) override { markers_ = markers; }
    html_version html_type() const override { return type_; }
    void select_html_type(html_version type) override { type_ = type; }
    void set_break_marker_caption(const QString&) override {}
    bool markup_as_text() const override { return as_text_; }
    void set_markup_as_text(bool as_text) override { as_text_ = as_text; }
    bool ruby_notation() const override { return ruby_; }
    void set_ruby_notation(bool on) override { ruby_ = on; }
    QString dialog_initial_folder() const override { return folder_; }
    void set_dialog_initial_folder(const QString& folder) override { folder_ = folder; }

    // A request with these options; the paths are left empty.
    convert_request request() const;

private:
    QString texts_[3];
    QString colors_[color_box_count] = {QStringLiteral("CCCC99"), QStringLiteral("330033"),
                                        QStringLiteral("003333"), QStringLiteral("336666"),
                                        QStringLiteral("99FFFF")};
    bool first_line_ = false;
    bool trim_ = false;
    bool markers_ = true;
    html_version type_ = html_version::html401;
    bool as_text_ = false;
    bool ruby_ = false;
    QString folder_;
};

struct batch_options {
    convert_request options;  // without paths
    QStringList files;        // "-": standard input
    QString output;           // -o: a page, a folder, "-" (standard output), or empty
    int jobs = 1;
    bool quiet = false;
    bool no_clobber = false;
};

struct batch_command {
    enum class action { convert, print_and_exit, fail };
    action what = action::convert;
    batch_options batch;
    QString output;  // for print_and_exit and fail: what to print
    int exit_code = 0;
};

// Reads `norvale --convert ...` (arguments[0] is the program). settings_path is the file the
// window reads, or empty for none; it is read only when --no-settings is not given.
// default_jobs: the number of cores. japanese: the usage and the messages in Japanese.
batch_command read_batch_command(const QStringList& arguments, const QString& settings_path,
                                 int default_jobs, bool japanese);

// The usage of --convert, naming the settings file.
QString batch_usage(const QString& settings_path, bool japanese);

}  // namespace norvale
