// Any settings file restores into the window without harm, and what is saved from the
// window reads back the same.
#include "core/text/cp932.h"
#include "fuzz_input.h"
#include "settings/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace norvale;
using namespace norvale::fuzzing;

namespace {

// The window's state as plain fields, with its title interlock.
class fake_window : public main_window_view {
public:
    QString texts[3];
    QString colors[color_box_count] = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
    bool first_line = false, trim = false, markers = true, as_text = false, ruby = false;
    html_version type = html_version::html401;
    QString folder;

    QString text(text_box box) const override { return texts[int(box)]; }
    void set_text(text_box box, const QString& t) override { texts[int(box)] = t; }
    bool is_title_box_enabled() const override { return !first_line; }
    void focus(text_box) override {}
    QString color_text(int i) const override { return colors[i]; }
    void set_color_text(int i, const QString& t) override { colors[i] = t; }
    void focus_color(int) override {}
    void show_color(int, std::int32_t) override {}
    bool title_from_first_line() const override { return first_line; }
    bool trim_title() const override { return trim; }
    void set_title_checks(bool f, bool t) override { first_line = f, trim = t; }
    bool break_markers_selected() const override { return markers; }
    void select_break_markers(bool m) override { markers = m; }
    html_version html_type() const override { return type; }
    bool markup_as_text() const override { return as_text; }
    void set_markup_as_text(bool a) override { as_text = a; }
    bool ruby_notation() const override { return ruby; }
    void set_ruby_notation(bool r) override { ruby = r; }
    void select_html_type(html_version t) override { type = t; }
    void set_break_marker_caption(const QString&) override {}
    QString dialog_initial_folder() const override { return folder; }
    void set_dialog_initial_folder(const QString& f) override { folder = f; }

    // What a restart keeps of what was saved from this window. A colour box holding fewer
    // than six characters is saved as it stands and does not come back (the design code
    // does), as a short code always has.
    bool same_options(const fake_window& o) const {
        for (int i = 0; i < color_box_count; ++i) {
            if (colors[i].size() == 6 && colors[i] != o.colors[i]) return false;
        }
        // The title is page source: what counts is the page it gives.
        return encode_cp932_html(texts[0]) == encode_cp932_html(o.texts[0]) &&
               first_line == o.first_line && trim == o.trim && markers == o.markers &&
               type == o.type && as_text == o.as_text && ruby == o.ruby;
    }
};

// In memory where the system has it: every run saves the file, and a save waits for the disk.
const QTemporaryDir& work_dir() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/norvale-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/norvale-fuzz-XXXXXX"));
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = work_dir().filePath(QStringLiteral("norvale.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) broken("cannot write the fixture");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    fake_window first;
    read_settings(first, path, QStringLiteral("/program/"));
    for (const QString& code : first.colors) {
        if (code.size() > 6) broken("a colour box holds more than six characters");
    }
    if (auto error = write_settings(first, path)) {
        std::fprintf(stderr, "reason %d\n", int(error->reason));
        broken("cannot save");
    }
    fake_window second;
    read_settings(second, path, QStringLiteral("/program/"));
    if (!first.same_options(second)) {
        for (const fake_window* w : {&first, &second}) {
            std::fprintf(stderr, "title '%s' colours %s modes %d%d%d%d\n", qPrintable(w->texts[0]),
                         qPrintable(QStringList(w->colors, w->colors + 5).join(u' ')),
                         w->first_line, w->trim, w->markers, int(w->type));
        }
        broken("saved options read back differently");
    }
    return 0;
}
