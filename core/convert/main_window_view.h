// What the settings file and the palette read and change of the main window. The window
// implements it; tests may too.
#pragma once

#include "core/convert/convert.h"

#include <QString>
#include <cstdint>

namespace norvale {

enum class text_box { title, input, output };

class main_window_view {
public:
    virtual ~main_window_view() = default;

    virtual QString text(text_box box) const = 0;
    virtual void set_text(text_box box, const QString& text) = 0;
    virtual bool is_title_box_enabled() const = 0;
    virtual void focus(text_box box) = 0;

    virtual QString color_text(int index) const = 0;
    virtual void set_color_text(int index, const QString& text) = 0;
    virtual void focus_color(int index) = 0;
    // Shows colour value in the preview of colour box index: box 0's is the background of
    // all five preview labels, each other box's the text colour of its own label.
    virtual void show_color(int index, std::int32_t value) = 0;

    // chk_title(0): the title is the text's first line; chk_title(1): trimmed.
    virtual bool title_from_first_line() const = 0;
    virtual bool trim_title() const = 0;
    // Set through the window's own interlocks, as a click would.
    virtual void set_title_checks(bool from_first_line, bool trim) = 0;

    // Which option button is selected: chk_br(0) or chk_br(1), and which of chk_htmlmode(0)
    // to chk_htmlmode(2) (HTML 4.01, XHTML 1.0, HTML5).
    virtual bool break_markers_selected() const = 0;
    virtual void select_break_markers(bool markers) = 0;
    virtual html_version html_type() const = 0;
    virtual void select_html_type(html_version type) = 0;
    virtual void set_break_marker_caption(const QString& caption) = 0;

    // chk_markup: the text's own <, > and & are shown as text rather than taken as markup.
    virtual bool markup_as_text() const = 0;
    virtual void set_markup_as_text(bool as_text) = 0;
    // chk_ruby: ruby notation (｜漢字《かんじ》) becomes ruby.
    virtual bool ruby_notation() const = 0;
    virtual void set_ruby_notation(bool on) = 0;

    virtual QString dialog_initial_folder() const = 0;
    virtual void set_dialog_initial_folder(const QString& folder) = 0;
};

}  // namespace norvale
