// The window toolkit as the rest of the program sees it: twips, colour values, message
// prompts, the file-open dialog and the focus moves that count as leaving a control.
// Prompts and the file dialog have test seams; the real boxes are the default.
#pragma once

#include "core/convert/main_window_view.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QAbstractButton;
class QAccessibleEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QWidget;

namespace norvale {

inline const QString program_title = QStringLiteral("norvale");
// The one name of the program on the desktop: its desktop entry, icon and metadata.
inline const QString program_id = QStringLiteral("org.norvale.norvale");

// The program's icon, drawn from its vector image at the usual sizes.
QIcon program_icon();

// Twips to device-independent pixels at the screen's logical DPI, 1440 twips an inch:
// at 96 dpi exactly a fifteenth. A rectangle's edges are rounded, not its size, so that
// controls that meet in twips meet in pixels.
int twips(int t);
QRect twips_rect(int left, int top, int width, int height);

// A colour value (0x00BBGGRR), or a system colour (top bit set) from the palette.
QColor to_qcolor(std::int32_t value);
// The colour value of an RGB colour.
std::int32_t qcolor_value(const QColor& color);
inline constexpr std::int32_t system_window_text = std::int32_t(0x80000008u);
inline constexpr std::int32_t system_gray_text = std::int32_t(0x80000011u);

// The grey text colour: the palette's disabled text colour, darkened or lightened towards
// the text colour until it reads at a contrast of 4.5 to 1 on the window background.
QColor readable_gray(const QPalette& palette);
// The grey for label's text: readable_gray, darkened further towards the text colour until
// the darkest pixel of its letters as drawn reads at 4.5 to 1 on the window background
// (small letters are drawn lighter than their colour).
QColor readable_gray_text(const QLabel* label);
// The contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast_ratio(const QColor& a, const QColor& b);

// A modal message box: OK without icon, or Yes and No with the question icon. An empty
// title shows the program's title.
prompt_answer show_prompt(QWidget* parent, const QString& text, prompt_kind kind,
                          const QString& title = {});

// Shows window and waits, without drawing it, until it is up on the screen (exposed) or
// longest has passed. What the window system asked to have drawn meanwhile is drawn once
// the event loop runs, and a close asked for meanwhile is asked for again then.
void show_and_wait_until_up(QWidget* window, std::chrono::milliseconds longest);

// Builds both kinds of prompt for parent without showing them, so that the first real one
// comes at once: the style's button icons, the question icon, the layout and the fonts are
// found the first time a message box is made, which takes some ten milliseconds.
void prepare_prompts(QWidget* parent);

struct shown_prompt {
    QString text;
    prompt_kind kind;
    QString title;
};

// Test seam: while active, prompts are recorded and answered from a queue instead of
// being shown. OK-only prompts are answered OK; a Yes/No prompt takes the next queued
// answer, or No, counted as unanswered, when there is none.
namespace prompt_seam {
void begin();
void end();
void answer_next(prompt_answer answer);
QList<shown_prompt> take_shown();
qsizetype unused_answers();
qsizetype unanswered();
}  // namespace prompt_seam

// Opens the local file at path in the user's default browser (through xdg-open on Linux);
// false when that could not be done.
bool open_in_browser(const QString& path);

// Test seam: while set, it stands for the browser and answers whether the page opened.
namespace page_opener_seam {
inline std::function<bool(const QString& path)> open;
}  // namespace page_opener_seam

// The window's file-open dialog and what it keeps between uses.
struct open_file_dialog {
    QString title;
    QString filter;  // "description | pattern", and more such pairs after a "|"
    QString initial_folder;
    QString file_name;
};

// Shows the dialog modally; on a choice file_name becomes the chosen file's full path,
// on cancel it stays as it was. True when a file was chosen.
bool show_open(QWidget* parent, open_file_dialog& dialog);

// The filter in the form Qt's dialog reads: "テキストファイル(*.txt) | *.txt" gives
// "テキストファイル(*.txt)"; further "description | pattern" pairs become further filters,
// after ";;".
QString qt_name_filter(const QString& filter);

// Test seam for the file-open dialog: the next answers, a path or a cancel (nullopt).
namespace file_dialog_seam {
void begin();
void end();
void choose_next(std::optional<QString> path);
QList<open_file_dialog> take_shown();  // the dialog as it was when shown
qsizetype unused_answers();
}  // namespace file_dialog_seam

// A text box that reports GotFocus and LostFocus for moves between controls only: a
// window losing or regaining activation (a prompt, the palette, another program) and
// popups are neither. Alt+Down and F4 ask for its drop-down, as in a combo box. A line
// break typed, pasted or dropped into it becomes a space: it holds one line.
class text_box_widget : public QLineEdit {
    Q_OBJECT
public:
    explicit text_box_widget(QWidget* parent = nullptr);

    // Set for a box that takes files dropped on it: given the dropped file's local path.
    // A dropped link that is no local file is then refused; a text drop stays Qt's.
    std::function<void(const QString& path)> on_file_drop;

signals:
    void got_focus(Qt::FocusReason reason);
    void lost_focus(Qt::FocusReason reason);
    void drop_down_requested();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The local path of the first file that mime data carries as a link, or nothing when it
// carries none or its first link is no local file (a web address, another machine's).
std::optional<QString> dropped_file(const QMimeData* mime);
// Answers a drag that carries links: taken when its first is a local file, refused otherwise.
void answer_link_drag(QDragMoveEvent* event);

// A group of option buttons: no border, no caption of its own, and to a screen reader a
// grouping named by its accessible name.
class option_group : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
};

// Gives the main window and the option groups their accessible roles (a top-level window,
// groupings) and keeps the screen reader's focus truthful: a focus event for a control
// that no longer has the focus when it is sent (the leave check moved it back) is dropped.
// Call before the first window is shown; later calls do nothing.
void install_accessibility(QWidget* main_window);

// Test seam: while set, every accessibility event that reaches the screen reader is shown
// to it as well.
namespace accessibility_seam {
inline std::function<void(QAccessibleEvent* event)> on_event;
}  // namespace accessibility_seam

// Makes Enter and the keypad's Enter press button while it has the focus, as Space does,
// without making it a default button.
void press_on_enter(QAbstractButton* button);

// A label that reports presses of any mouse button (MouseDown) and left clicks.
class click_label : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void mouse_down();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// Gives a label the colours of a preview: background and text as colour values.
void set_label_colors(QLabel* label, std::optional<std::int32_t> back,
                      std::optional<std::int32_t> fore);

}  // namespace norvale
