#include "ui/frm_main.h"

#include "core/convert/messages.h"
#include "core/page/color_code.h"
#include "ui/browser.h"
#include "ui/colors.h"
#include "ui/messages.h"
#include "ui/mod_main.h"
#include "ui/press_on_enter.h"
#include "ui/program_identity.h"
#include "ui/prompts.h"
#include "ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <new>

namespace norvale {

namespace {

// Fonts of the design, with Japanese fonts that Linux has after them.
QFont proportional_font(qreal points) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(points);
    return font;
}

QFont monospace_font(qreal points) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans Mono CJK JP")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(points);
    return font;
}

// The height a check box or an option button needs so that neither its indicator nor its
// caption is cut.
int drawn_height(const QAbstractButton* button) {
    const auto metric = qobject_cast<const QRadioButton*>(button)
                            ? QStyle::PM_ExclusiveIndicatorHeight
                            : QStyle::PM_IndicatorHeight;
    return std::max(button->style()->pixelMetric(metric, nullptr, button),
                    button->fontMetrics().height());
}

template <class Widget>
Widget* place(QWidget* parent, const QString& name, const QRect& rect) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setGeometry(rect);
    return widget;
}

QString indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Plain labels lie beneath the other controls and let clicks through to them, as the
// layout relies on (the title label covers the check box beside it).
QLabel* caption_label(QWidget* parent, const QString& name, const QString& caption,
                      const QRect& rect) {
    auto* label = place<QLabel>(parent, name, rect);
    label->setText(caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

frm_main::frm_main() {
    setObjectName(QStringLiteral("frm_main"));
    install_accessibility(this);
    setWindowTitle(QStringLiteral("TEXT→HTMLの変換をしてみます"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Two rows more than the first version's window, for the markup and ruby check boxes at
    // the foot.
    setFixedSize(twips(4680), twips(7050));
    setFont(proportional_font(9));

    CommonDialog1.title = QStringLiteral("HTMLにしたいテキストファイルを選んでね");
    // All files as well: texts named .log, .md or without an ending.
    CommonDialog1.filter =
        QStringLiteral("テキストファイル(*.txt) | *.txt | すべてのファイル(*) | *");
    setWindowIcon(program_icon());

    create_controls();
    name_controls();
    connect_events();
    accept_file_drops();
}

frm_main::~frm_main() {
    // The children go after this object's own part: none of their signals may reach it
    // then (a focused colour box loses its focus as it is destroyed).
    leave_check_armed = false;
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void frm_main::create_controls() {
    // Labels first: siblings stack in creation order, and labels belong underneath.
    Label1[1] = caption_label(this, indexed("Label1", 1), QStringLiteral("タイトル"),
                              twips_rect(120, 120, 1935, 255));
    Label1[2] = caption_label(this, indexed("Label1", 2), QStringLiteral("色設定"),
                              twips_rect(120, 840, 1935, 255));
    const QString color_titles[5] = {QStringLiteral("背景色"), QStringLiteral("テキスト色"),
                                     QStringLiteral("リンク色"), QStringLiteral("既読リンク色"),
                                     QStringLiteral("アクティブリンク色")};
    const int title_widths[5] = {1215, 1455, 1215, 1215, 1455};
    for (int i = 0; i < 5; ++i) {
        lbl_color_title[i] = caption_label(this, indexed("lbl_color_title", i), color_titles[i],
                                           twips_rect(360, 1200 + 360 * i, title_widths[i], 255));
    }
    Label1[3] = caption_label(this, indexed("Label1", 3), QStringLiteral("読み込みファイル"),
                              twips_rect(120, 4320, 1935, 255));
    Label1[4] = caption_label(this, indexed("Label1", 4), QStringLiteral("書き出しファイル"),
                              twips_rect(120, 4920, 1935, 255));
    Label2 = caption_label(this, QStringLiteral("Label2"), QStringLiteral("Ver. 1.1"),
                           twips_rect(4200, 6120, 495, 255));
    Label2->setFont(proportional_font(6.75));
    // It ends by the window's right edge: where a larger font needs more room than the
    // design gives, it grows to the left rather than lose its last characters, and its
    // letters stay a pixel clear of the edge.
    const int needed = Label2->fontMetrics().horizontalAdvance(Label2->text()) + 1;
    if (needed > Label2->width()) {
        Label2->setGeometry(Label2->geometry().adjusted(Label2->width() - needed, 0, 0, 0));
    }
    // Small letters are drawn lighter than their colour: the grey is chosen by the pixels
    // they come out as.
    QPalette version = Label2->palette();
    version.setColor(QPalette::WindowText, readable_gray_text(Label2));
    Label2->setPalette(version);
    Label2->setAutoFillBackground(false);

    // Preview labels, with the colours of the design codes.
    const QString previews[5] = {QString(), QStringLiteral("TEXT"), QStringLiteral("LINK"),
                                 QStringLiteral("VLINK"), QStringLiteral("ALINK")};
    const std::int32_t fores[5] = {system_window_text, 0x00330033, 0x00333300, 0x00666633,
                                   0x00FFFF99};
    for (int i = 0; i < 5; ++i) {
        lbl_color[i] = place<click_label>(this, indexed("lbl_color", i),
                                          twips_rect(2760, 1200 + 360 * i, 1815, 255));
        lbl_color[i]->setText(previews[i]);
        lbl_color[i]->setFrameStyle(QFrame::Box | QFrame::Plain);
        lbl_color[i]->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
        set_label_colors(lbl_color[i], 0x0099CCCC, fores[i]);
    }

    chk_title[0] = place<QCheckBox>(this, indexed("chk_title", 0), twips_rect(840, 120, 1455, 255));
    chk_title[0]->setText(QStringLiteral("一行目を使う"));
    txt_title =
        place<text_box_widget>(this, QStringLiteral("txt_title"), twips_rect(840, 480, 3735, 270));
    chk_title[1] =
        place<QCheckBox>(this, indexed("chk_title", 1), twips_rect(2400, 120, 2055, 255));
    chk_title[1]->setText(QStringLiteral("余分な空白を削除する"));
    chk_title[1]->setEnabled(false);

    const QString codes[5] = {QStringLiteral("CCCC99"), QStringLiteral("330033"),
                              QStringLiteral("003333"), QStringLiteral("336666"),
                              QStringLiteral("99FFFF")};
    for (int i = 0; i < 5; ++i) {
        txt_color[i] = place<text_box_widget>(this, indexed("txt_color", i),
                                              twips_rect(1920, 1200 + 360 * i, 735, 270));
        txt_color[i]->setFont(monospace_font(9));
        txt_color[i]->setText(codes[i]);
    }

    txt_text =
        place<text_box_widget>(this, QStringLiteral("txt_text"), twips_rect(120, 4560, 3735, 270));
    cmd_text =
        place<QPushButton>(this, QStringLiteral("cmd_text"), twips_rect(3960, 4560, 615, 255));
    cmd_text->setText(QStringLiteral("参照..."));
    txt_output = place<text_box_widget>(this, QStringLiteral("txt_output"),
                                        twips_rect(120, 5160, 3735, 270));
    cmd_exec =
        place<QPushButton>(this, QStringLiteral("cmd_exec"), twips_rect(480, 5640, 1695, 495));
    cmd_exec->setText(QStringLiteral("変換を開始します"));
    cmd_exit =
        place<QPushButton>(this, QStringLiteral("cmd_exit"), twips_rect(2400, 5640, 1695, 495));
    cmd_exit->setText(QStringLiteral("終了します"));

    // The option frames: no border, no caption; their labels go in first again.
    Frame1 = place<option_group>(this, QStringLiteral("Frame1"), twips_rect(0, 3000, 4335, 615));
    // Taller than the first version's by HTML5's row; the label beneath its foot is short.
    Frame2 = place<option_group>(this, QStringLiteral("Frame2"), twips_rect(0, 3600, 4335, 855));
    Label1[0] = caption_label(Frame1, indexed("Label1", 0), QStringLiteral("テキストの改行の扱い"),
                              twips_rect(120, 240, 1935, 255));
    Label1[5] = caption_label(Frame2, indexed("Label1", 5), QStringLiteral("HTMLタイプ"),
                              twips_rect(120, 240, 1935, 255));
    chk_br[1] = place<QRadioButton>(Frame1, indexed("chk_br", 1), twips_rect(1920, 360, 975, 180));
    chk_br[1]->setText(QStringLiteral("<pre>"));
    chk_br[0] = place<QRadioButton>(Frame1, indexed("chk_br", 0), twips_rect(1920, 120, 975, 180));
    chk_br[0]->setText(QStringLiteral("<br>"));
    chk_br[0]->setChecked(true);
    chk_htmlmode[1] =
        place<QRadioButton>(Frame2, indexed("chk_htmlmode", 1), twips_rect(1920, 360, 1335, 255));
    chk_htmlmode[1]->setText(QStringLiteral("XHTML 1.0"));
    chk_htmlmode[0] =
        place<QRadioButton>(Frame2, indexed("chk_htmlmode", 0), twips_rect(1920, 120, 1335, 255));
    chk_htmlmode[0]->setText(QStringLiteral("HTML 4.01"));
    chk_htmlmode[0]->setChecked(true);
    chk_htmlmode[2] =
        place<QRadioButton>(Frame2, indexed("chk_htmlmode", 2), twips_rect(1920, 600, 1335, 255));
    chk_htmlmode[2]->setText(QStringLiteral("HTML5"));
    // Below the buttons, where the window grew by a row: the other controls stay as they were.
    chk_markup =
        place<QCheckBox>(this, QStringLiteral("chk_markup"), twips_rect(120, 6240, 3975, 255));
    // "&&": a single ampersand would make the next character a mnemonic.
    chk_markup->setText(QStringLiteral("<、>、&& を文字として表示する"));
    chk_ruby = place<QCheckBox>(this, QStringLiteral("chk_ruby"), twips_rect(120, 6600, 3975, 255));
    chk_ruby->setText(QStringLiteral("ルビ記法を変換する（｜漢字《かんじ》）"));

    // A larger system font draws a larger indicator than the design's height holds: the
    // button grows about its middle, inside its group, so that no part of the circle is cut.
    for (QRadioButton* option :
         {chk_br[0], chk_br[1], chk_htmlmode[0], chk_htmlmode[1], chk_htmlmode[2]}) {
        const int missing = drawn_height(option) - option->height();
        if (missing <= 0) continue;
        QRect grown = option->geometry().adjusted(0, -missing / 2, 0, missing - missing / 2);
        const QRect group = option->parentWidget()->rect();
        if (grown.bottom() > group.bottom()) grown.translate(0, group.bottom() - grown.bottom());
        if (grown.top() < 0) grown.moveTop(0);
        option->setGeometry(grown);
    }

    // As the controls stand on the screen, top to bottom.
    const QList<QWidget*> tab_order = {
        chk_title[0],    txt_title,       chk_title[1],    txt_color[0], txt_color[1],
        txt_color[2],    txt_color[3],    txt_color[4],    chk_br[0],    chk_br[1],
        chk_htmlmode[0], chk_htmlmode[1], chk_htmlmode[2], txt_text,     cmd_text,
        txt_output,      cmd_exec,        cmd_exit,        chk_markup,   chk_ruby};
    for (qsizetype i = 1; i < tab_order.size(); ++i)
        setTabOrder(tab_order[i - 1], tab_order[i]);
}

void frm_main::name_controls() {
    // A screen reader takes each box's name from its caption label.
    Label1[1]->setBuddy(txt_title);
    Label1[3]->setBuddy(txt_text);
    Label1[4]->setBuddy(txt_output);
    for (int i = 0; i < 5; ++i) {
        lbl_color_title[i]->setBuddy(txt_color[i]);
        txt_color[i]->setAccessibleDescription(QStringLiteral(
            "6桁の16進数で色を入力します（例: CCCC99）。Alt+↓ で色の一覧を開きます。"));
        lbl_color[i]->setAccessibleName(lbl_color_title[i]->text() + QStringLiteral("の見本"));
    }
    describe_previews();
    // Option buttons are announced with their group.
    Frame1->setAccessibleName(Label1[0]->text());
    Frame2->setAccessibleName(Label1[5]->text());
    for (QPushButton* button : {cmd_text, cmd_exec, cmd_exit})
        press_on_enter(button);
    tab_to_selected_option(chk_br);
    tab_to_selected_option(chk_htmlmode);
}

void frm_main::describe_previews() {
    const QString back =
        color_to_code(qcolor_value(lbl_color[0]->palette().color(QPalette::Window)));
    lbl_color[0]->setAccessibleDescription(QStringLiteral("背景 %1").arg(back));
    for (int i = 1; i < 5; ++i) {
        const QString fore =
            color_to_code(qcolor_value(lbl_color[i]->palette().color(QPalette::WindowText)));
        lbl_color[i]->setAccessibleDescription(QStringLiteral("文字 %1、背景 %2").arg(fore, back));
    }
}

// Tab reaches an option group at its selected button; the arrows move within it.
void frm_main::tab_to_selected_option(std::span<QRadioButton* const> group) {
    for (QRadioButton* button : group)
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void frm_main::connect_events() {
    for (int i = 0; i < 2; ++i) {
        connect(chk_title[i], &QCheckBox::toggled, this, [this, i] { chk_title_click(i); });
        // An option button's Click is its becoming selected, not the partner's leaving.
        connect(chk_br[i], &QRadioButton::toggled, this,
                [this] { tab_to_selected_option(chk_br); });
    }
    for (int i = 0; i < 3; ++i) {
        // An option button's Click is its becoming selected, not the partner's leaving.
        connect(chk_htmlmode[i], &QRadioButton::toggled, this, [this, i](bool on) {
            tab_to_selected_option(chk_htmlmode);
            if (on) chk_htmlmode_click(i);
        });
    }
    for (int i = 0; i < 5; ++i) {
        connect(txt_color[i], &text_box_widget::got_focus, this,
                [this, i] { txt_color_got_focus(i); });
        connect(txt_color[i], &QLineEdit::textChanged, this, [this, i] { txt_color_change(i); });
        connect(txt_color[i], &text_box_widget::lost_focus, this,
                [this, i](Qt::FocusReason reason) { txt_color_lost_focus(i, reason); });
        connect(lbl_color[i], &click_label::clicked, this, [this, i] { lbl_color_click(i); });
        // From the keyboard, as a click on the preview would.
        connect(txt_color[i], &text_box_widget::drop_down_requested, this,
                [this, i] { lbl_color_click(i); });
    }
    connect(cmd_text, &QPushButton::clicked, this, &frm_main::cmd_text_click);
    connect(cmd_exec, &QPushButton::clicked, this, &frm_main::cmd_exec_click);
    connect(cmd_exit, &QPushButton::clicked, this, &QWidget::close);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

void frm_main::cmd_exec_click() {
    // One conversion at a time: a press can reach the button while one runs (a screen
    // reader's action comes without any key or mouse event).
    if (converting) return;
    converting = true;
    // The button stays enabled through the questions before the work, so that it keeps the
    // focus while a prompt is up; it is disabled only while the work itself runs.
    const bool had_focus = cmd_exec->hasFocus();
    try {
        run_convert();
    } catch (const std::bad_alloc&) {
        prompt(file_error_text({file_role::input,
                                file_reason::too_large,
                                text(text_box::input),
                                old_file::none,
                                {},
                                {}}),
               prompt_kind::ok_only);
    } catch (...) {
        // Nothing is known of it but that the page was not finished.
        prompt(file_error_text({file_role::output,
                                file_reason::cannot_write,
                                text(text_box::output),
                                old_file::none,
                                {},
                                {}}),
               prompt_kind::ok_only);
    }
    button_back_after_work();
    // Unless a failure sent it to the box it names, the focus is on the button again.
    if (had_focus && !focusWidget()) cmd_exec->setFocus(Qt::OtherFocusReason);
    converting = false;
    if (std::exchange(close_after_work, false)) close();
}

void frm_main::button_off_for_work() {
    button_held_focus = focusWidget() == cmd_exec;
    // Disabled, the button would hand its focus on to the next control; without a focus,
    // the window would give it to its first control when it is active again (after the
    // question before the work, whose answer activates it a moment later). The window
    // itself keeps it meanwhile.
    if (button_held_focus) setFocus(Qt::OtherFocusReason);
    cmd_exec->setEnabled(false);
}

void frm_main::button_back_after_work() {
    cmd_exec->setEnabled(true);
    // At once, while the progress dialog may still be up, before the window is active again.
    if (std::exchange(button_held_focus, false) && (!focusWidget() || focusWidget() == this))
        cmd_exec->setFocus(Qt::OtherFocusReason);
}

void frm_main::load() {
    mod_main::is_loading = true;
    leave_check_armed = true;
    if (restore_settings) restore_settings(*this);
    mod_main::is_loading = false;
    chk_title[0]->setFocus();
}

void frm_main::chk_title_click(int index) {
    if (index != 0) return;
    const bool from_first_line = chk_title[0]->isChecked();
    chk_title[1]->setEnabled(from_first_line);
    txt_title->setEnabled(!from_first_line);
    if (!from_first_line && !mod_main::is_loading) txt_title->setFocus(Qt::OtherFocusReason);
}

void frm_main::chk_htmlmode_click(int index) {
    chk_br[0]->setText(index == 1 ? QStringLiteral("<br />") : QStringLiteral("<br>"));
}

void frm_main::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // With the window up, while the person looks at it: its first prompt then comes at once.
    if (std::exchange(prompts_to_prepare, false)) {
        QTimer::singleShot(0, this, [this] { prepare_prompts(this); });
    }
}

void frm_main::closeEvent(QCloseEvent* event) {
    // Closing while a page is being written stops it first; the quit question follows once
    // the work has ended, and nothing is saved while a page is half written.
    if (stop_work) {
        close_after_work = true;
        stop_work();
        event->ignore();
        return;
    }
    if (prompt(window_texts::quit, prompt_kind::yes_no, window_texts::quit_title) !=
        prompt_answer::yes) {
        event->ignore();
        return;
    }
    // The window is going: whatever focus moves its hiding brings are no leaving of a
    // colour box that the user could be asked about.
    leave_check_armed = false;
    try {
        if (save_settings) save_settings(*this);
    } catch (...) {
        // Nothing was written: the old settings file stays, and the program ends.
    }
    event->accept();
}

namespace {
QLineEdit* box_of(text_box box, QLineEdit* title, QLineEdit* input, QLineEdit* output) {
    switch (box) {
        case text_box::title:
            return title;
        case text_box::input:
            return input;
        case text_box::output:
            return output;
    }
    return title;
}
}  // namespace

QString frm_main::text(text_box box) const {
    return box_of(box, txt_title, txt_text, txt_output)->text();
}

void frm_main::set_text(text_box box, const QString& text) {
    box_of(box, txt_title, txt_text, txt_output)->setText(text);
}

bool frm_main::is_title_box_enabled() const {
    return txt_title->isEnabled();
}

void frm_main::focus(text_box box) {
    box_of(box, txt_title, txt_text, txt_output)->setFocus(Qt::OtherFocusReason);
}

QString frm_main::color_text(int index) const {
    return txt_color[index]->text();
}
void frm_main::set_color_text(int index, const QString& text) {
    txt_color[index]->setText(text);
}
void frm_main::focus_color(int index) {
    txt_color[index]->setFocus(Qt::OtherFocusReason);
}

bool frm_main::title_from_first_line() const {
    return chk_title[0]->isChecked();
}
bool frm_main::trim_title() const {
    return chk_title[1]->isChecked();
}

void frm_main::set_title_checks(bool from_first_line, bool trim) {
    chk_title[0]->setChecked(from_first_line);
    chk_title[1]->setChecked(trim);
}

bool frm_main::break_markers_selected() const {
    return chk_br[0]->isChecked();
}
void frm_main::select_break_markers(bool markers) {
    chk_br[markers ? 0 : 1]->setChecked(true);
}
html_version frm_main::html_type() const {
    if (chk_htmlmode[2]->isChecked()) return html_version::html5;
    return chk_htmlmode[1]->isChecked() ? html_version::xhtml10 : html_version::html401;
}
void frm_main::select_html_type(html_version type) {
    const int index = type == html_version::html5 ? 2 : type == html_version::xhtml10 ? 1 : 0;
    chk_htmlmode[index]->setChecked(true);
}
void frm_main::set_break_marker_caption(const QString& caption) {
    chk_br[0]->setText(caption);
}
bool frm_main::markup_as_text() const {
    return chk_markup->isChecked();
}
void frm_main::set_markup_as_text(bool as_text) {
    chk_markup->setChecked(as_text);
}
bool frm_main::ruby_notation() const {
    return chk_ruby->isChecked();
}
void frm_main::set_ruby_notation(bool on) {
    chk_ruby->setChecked(on);
}

QString frm_main::dialog_initial_folder() const {
    return CommonDialog1.initial_folder;
}
void frm_main::set_dialog_initial_folder(const QString& folder) {
    CommonDialog1.initial_folder = folder;
}

bool frm_main::open_page(const QString& path) {
    return open_in_browser(path);
}

prompt_answer frm_main::prompt(const QString& text, prompt_kind kind, const QString& title) {
    return show_prompt(this, text, kind, title);
}

}  // namespace norvale
