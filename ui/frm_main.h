// The main window: every option of a conversion lives in its controls.
#pragma once

#include "core/convert/main_window_view.h"
#include "ui/accessibility.h"
#include "ui/click_label.h"
#include "ui/file_dialog.h"
#include "ui/prompts.h"
#include "ui/text_box.h"

#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <span>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace norvale {

class frm_main : public QWidget, public main_window_view {
    Q_OBJECT
public:
    frm_main();
    ~frm_main() override;

    // Filled by the program's entry, which knows the settings file and the palette.
    std::function<void(frm_main&)> restore_settings;   // during Load
    std::function<void(frm_main&)> save_settings;      // during Unload
    std::function<void(frm_main&)> open_color_picker;  // after a preview label's click

    // Test seam: the hooks each conversion's work is given.
    work_hooks work_seams;
    // Test seam: how many of this window's workers have not yet ended; one that was left
    // to end on its own (a hung read) counts until it has.
    int workers_running() const;

    // Load: restores the settings while is_loading holds, then puts the focus on the
    // first control. Call once, before the window is first drawn.
    void load();

    // Puts path in 読み込みファイル and proposes the page beside it, as 参照... does with the
    // file it was given: for a file the program was opened with, or one dropped on it.
    void open_text(const QString& path);

    // Pages left half written by a write in place that stopped (their old bytes are in a
    // backup): for each, or only for the page at path when one is given, asks whether to
    // put the old page back, and does so for はい. いいえ leaves both; the question comes
    // again next time, as long as the backup is there.
    void offer_left_backups(const QString& path = {});

    // main_window_view
    QString text(text_box box) const override;
    void set_text(text_box box, const QString& text) override;
    bool is_title_box_enabled() const override;
    void focus(text_box box) override;
    QString color_text(int index) const override;
    void set_color_text(int index, const QString& text) override;
    void focus_color(int index) override;
    void show_color(int index, std::int32_t value) override;
    bool title_from_first_line() const override;
    bool trim_title() const override;
    void set_title_checks(bool from_first_line, bool trim) override;
    bool break_markers_selected() const override;
    void select_break_markers(bool markers) override;
    html_version html_type() const override;
    void select_html_type(html_version type) override;
    void set_break_marker_caption(const QString& caption) override;
    bool markup_as_text() const override;
    void set_markup_as_text(bool as_text) override;
    bool ruby_notation() const override;
    void set_ruby_notation(bool on) override;
    QString dialog_initial_folder() const override;
    void set_dialog_initial_folder(const QString& folder) override;

    // Runs work off the window's thread and returns its result once it has ended. The
    // window stays alive meanwhile; work that lasts shows its progress, reading
    // input_path, with a way to stop it. Stopped, the result is a cancelled error, also
    // when the work does not answer (a hung read): it is then left to end on its own.
    // work must touch nothing but what it owns and progress.
    using background_work = std::function<std::optional<file_error>(work_progress& progress)>;
    // describe, when given, tells what the work does at the moment (in place of reading
    // input_path); the dialog asks it again as it shows how far the work is. For work in
    // parts (a set of texts), stop_part is asked once the work itself has agreed to stop:
    // false when the part in hand is already making its result final, and the work is then
    // waited for however long that takes.
    std::optional<file_error> run_in_background(const QString& input_path, background_work work,
                                                std::function<QString()> describe = {},
                                                std::function<bool()> stop_part = {});

    // Opens the page at path in the user's browser; false when that failed.
    bool open_page(const QString& path);

    // A modal prompt; an empty title shows the program's title.
    prompt_answer prompt(const QString& text, prompt_kind kind, const QString& title = {});

    const open_file_dialog& common_dialog() const { return CommonDialog1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void create_controls();
    void name_controls();
    void connect_events();
    void tab_to_selected_option(std::span<QRadioButton* const> group);
    // The accessible descriptions of the previews name the colours they show.
    void describe_previews();

    // Interlocks.
    void chk_title_click(int index);
    void chk_htmlmode_click(int index);

    // Colour boxes.
    void txt_color_got_focus(int index);
    void txt_color_change(int index);
    void txt_color_lost_focus(int index, Qt::FocusReason reason);
    void lbl_color_click(int index);

    // File selection.
    void cmd_text_click();
    void accept_file_drops();
    // Several texts at once: each into the page beside it, after one question, with one
    // progress dialog and one prompt at the end.
    void convert_set(const QStringList& paths);

    void cmd_exec_click();
    // Convert: the steps of core's conversion, told in prompts.
    void run_convert();
    convert_request convert_request_from_controls() const;
    using convert_step = std::function<convert_outcome(work_progress& progress)>;
    // A step run by run_in_background; a stop or what the work threw is told in its outcome.
    convert_outcome run_step(const QString& input_path, convert_step step);
    // Around the work of a conversion: the button is disabled while it runs, and has the
    // focus again as soon as it ends if it had it before.
    void button_off_for_work();
    void button_back_after_work();

    std::array<QLabel*, 6> Label1{};
    QLabel* Label2 = nullptr;
    std::array<QCheckBox*, 2> chk_title{};
    text_box_widget* txt_title = nullptr;
    std::array<QLabel*, 5> lbl_color_title{};
    std::array<text_box_widget*, 5> txt_color{};
    std::array<click_label*, 5> lbl_color{};
    text_box_widget* txt_text = nullptr;
    QPushButton* cmd_text = nullptr;
    text_box_widget* txt_output = nullptr;
    QPushButton* cmd_exec = nullptr;
    QPushButton* cmd_exit = nullptr;
    option_group* Frame1 = nullptr;
    option_group* Frame2 = nullptr;
    std::array<QRadioButton*, 2> chk_br{};
    std::array<QRadioButton*, 3> chk_htmlmode{};  // HTML 4.01, XHTML 1.0, HTML5
    QCheckBox* chk_markup = nullptr;
    QCheckBox* chk_ruby = nullptr;
    open_file_dialog CommonDialog1;

    // Set while work runs in the background: asks it to stop.
    std::function<void()> stop_work;
    // Shared with the workers, which may outlive the window.
    std::shared_ptr<std::atomic<int>> workers_running_ = std::make_shared<std::atomic<int>>(0);
    bool close_after_work = false;   // the window was closed while work ran
    bool converting = false;         // a conversion runs, from its first check to its prompt
    bool button_held_focus = false;  // 変換を開始します had the focus when the work began
    bool prompts_to_prepare = true;  // once the window is first drawn

    QString focus_color_code;        // what a colour box held when it got the focus
    bool leave_check_armed = false;  // the colour boxes' leave check runs only while set
};

}  // namespace norvale
