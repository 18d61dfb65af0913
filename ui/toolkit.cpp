#include "ui/toolkit.h"

#include "core/text/cp932.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QExposeEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QValidator>
#include <QWindow>
#include <cmath>
#include <deque>

namespace norvale {

namespace {
#include "ui/program_icon.inc"

double logical_dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}
}  // namespace

int twips(int t) {
    return int(std::lround(t * logical_dpi() / 1440.0));
}

QRect twips_rect(int left, int top, int width, int height) {
    const int x = twips(left), y = twips(top);
    return QRect(x, y, twips(left + width) - x, twips(top + height) - y);
}

namespace {
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {
// The first of 21 even steps from from to to that is good enough; to at the latest.
template <class Good>
QColor least_step_towards(const QColor& from, const QColor& to, Good&& good_enough) {
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed =
            QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                             float(from.greenF() + (to.greenF() - from.greenF()) * t),
                             float(from.blueF() + (to.blueF() - from.blueF()) * t));
        if (good_enough(mixed)) return mixed;
    }
    return to;
}
}  // namespace

QColor readable_gray(const QPalette& palette) {
    const QColor back = palette.color(QPalette::Active, QPalette::Window);
    const QColor gray = palette.color(QPalette::Disabled, QPalette::WindowText);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // The least step towards the text colour that reads well; the text colour itself at
    // the latest.
    return least_step_towards(gray, text,
                              [&](const QColor& c) { return contrast_ratio(c, back) >= 4.5; });
}

namespace {
// The contrast of the pixel of label's text, drawn in colour, that stands out most from
// the background.
double drawn_contrast(const QLabel* label, const QColor& colour, const QColor& back) {
    const QFontMetrics metrics(label->font(), label);
    const qreal ratio = label->devicePixelRatioF();
    QImage image(
        (QSizeF(metrics.horizontalAdvance(label->text()) + 4, metrics.height() + 4) * ratio)
            .toSize(),
        QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Drawn at the label's own resolution, so that the letters have its size.
    image.setDotsPerMeterX(qRound(label->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(label->logicalDpiY() / 0.0254));
    image.fill(back);
    QPainter painter(&image);
    painter.setFont(label->font());
    painter.setPen(colour);
    painter.drawText(QPointF(2, 2 + metrics.ascent()), label->text());
    painter.end();
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrast_ratio(image.pixelColor(x, y), back));
    }
    return best;
}
}  // namespace

QColor readable_gray_text(const QLabel* label) {
    const QPalette& palette = label->palette();
    const QColor back = palette.color(QPalette::Active, QPalette::Window);
    const QColor gray = readable_gray(palette);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    return least_step_towards(
        gray, text, [&](const QColor& c) { return drawn_contrast(label, c, back) >= 4.5; });
}

QColor to_qcolor(std::int32_t value) {
    if (value == system_window_text) return QApplication::palette().color(QPalette::WindowText);
    if (value == system_gray_text) return readable_gray(QApplication::palette());
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::int32_t qcolor_value(const QColor& color) {
    return color.red() | color.green() << 8 | color.blue() << 16;
}

namespace {

struct prompt_seam_state {
    bool active = false;
    std::deque<prompt_answer> answers;
    QList<shown_prompt> shown;
    qsizetype unanswered = 0;
};
prompt_seam_state& prompts() {
    static prompt_seam_state state;
    return state;
}

struct file_dialog_seam_state {
    bool active = false;
    std::deque<std::optional<QString>> answers;
    QList<open_file_dialog> shown;
};
file_dialog_seam_state& file_dialogs() {
    static file_dialog_seam_state state;
    return state;
}

}  // namespace

namespace {
// A white question mark on a blue disc, drawn from its shapes at the size and scale asked:
// sharp on any screen, with no SVG renderer to load.
QPixmap question_icon(qreal device_pixel_ratio) {
    const int side = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    QPixmap pixmap(QSize(side, side) * device_pixel_ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixmap.width() / 32.0, pixmap.height() / 32.0);  // drawn on a 32 × 32 grid
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x6f, 0xb5));
    painter.drawEllipse(QPointF(16, 16), 15, 15);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 89), 1));
    painter.drawEllipse(QPointF(16, 16), 13.5, 13.5);

    QPainterPath mark(QPointF(11.2, 12.2));
    mark.cubicTo(11.2, 9.3, 13.4, 7.3, 16.2, 7.3);
    mark.cubicTo(19.0, 7.3, 21.1, 9.1, 21.1, 11.6);
    mark.cubicTo(21.1, 13.5, 20.1, 14.6, 18.5, 15.7);
    mark.cubicTo(17.2, 16.6, 16.8, 17.1, 16.8, 18.5);
    mark.lineTo(16.8, 19.1);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(mark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(16.8, 24.2), 1.9, 1.9);
    painter.end();
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    return pixmap;
}
}  // namespace

QIcon program_icon() {
    // Pixels made beforehand: no SVG is drawn and no image decoder is looked for at start
    // (looking loads every image plugin). A window's icon is small (title bar, task bar,
    // switcher); the desktop takes larger ones from the installed theme, and every size
    // here goes to the window manager as the window is mapped.
    QIcon icon;
    for (const auto& picture : program_icon_pictures) {
        const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.side,
                           picture.side, picture.side * 4, QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

namespace {
// The window a prompt came from takes the keyboard again once it closes: a window manager
// under load may otherwise leave no window active (seen with openbox after a dialog that
// was destroyed just before the prompt came).
void give_activation_back(QWidget* parent) {
    if (parent && parent->isVisible()) parent->window()->activateWindow();
}

// The box's button panel passes its focus on to a button; a screen reader then finds the
// panel focused beside the button. Only the button is.
void focus_on_buttons_only(QMessageBox& box) {
    if (auto* panel = box.findChild<QDialogButtonBox*>()) panel->setFocusProxy(nullptr);
}

// A prompt's Japanese is drawn in the Japanese font of the window it comes from, as the
// window's own texts are; a window does not hand its font on to its dialogs by itself,
// and the default font's fallback for each Japanese text is slow to find.
void speak_in_the_window_font(QMessageBox& box, const QWidget* parent) {
    if (parent) box.setFont(parent->window()->font());
}
}  // namespace

namespace {
// Holds back, while a window waits to be up, the drawing and the close the window system
// asks for; ends the wait once the window is exposed.
class held_exposure : public QObject {
public:
    explicit held_exposure(QEventLoop& loop) : loop(loop) {}
    bool exposed_meanwhile = false, close_meanwhile = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Expose:
                exposed_meanwhile = true;
                if (static_cast<QWindow*>(watched)->isExposed()) loop.quit();
                return true;
            case QEvent::Paint:
                return true;
            case QEvent::Close:
                close_meanwhile = true;
                event->ignore();
                return true;
            default:
                return false;
        }
    }

private:
    QEventLoop& loop;
};
}  // namespace

void show_and_wait_until_up(QWidget* window, std::chrono::milliseconds longest) {
    window->show();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->isExposed()) return;
    QEventLoop loop;
    held_exposure held(loop);
    handle->installEventFilter(&held);
    QTimer::singleShot(longest, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    handle->removeEventFilter(&held);
    // The whole window is drawn then, as at any first exposure.
    if (held.exposed_meanwhile) {
        QCoreApplication::postEvent(handle, new QExposeEvent(QRect(QPoint(0, 0), handle->size())));
    }
    if (held.close_meanwhile) QTimer::singleShot(0, window, [window] { window->close(); });
}

void prepare_prompts(QWidget* parent) {
    QMessageBox ok(QMessageBox::NoIcon, program_title, QStringLiteral("準備"), QMessageBox::Ok,
                   parent);
    speak_in_the_window_font(ok, parent);
    ok.addButton(QStringLiteral("ページを開く"), QMessageBox::ActionRole);
    ok.ensurePolished();
    ok.adjustSize();
    QMessageBox question(QMessageBox::Question, program_title, QStringLiteral("準備"),
                         QMessageBox::Yes | QMessageBox::No, parent);
    speak_in_the_window_font(question, parent);
    question_icon(question.devicePixelRatioF());
    question.ensurePolished();
    question.adjustSize();
}

prompt_answer show_prompt(QWidget* parent, const QString& text, prompt_kind kind,
                          const QString& title) {
    const QString caption = title.isEmpty() ? program_title : title;
    auto& seam = prompts();
    if (seam.active) {
        seam.shown.append({text, kind, caption});
        if (kind == prompt_kind::ok_only) return prompt_answer::ok;
        if (kind == prompt_kind::ok_or_open_page) {
            // Answered by a queued OK or ページを開く; anything else is for a later question.
            if (seam.answers.empty() || (seam.answers.front() != prompt_answer::open_page &&
                                         seam.answers.front() != prompt_answer::ok)) {
                return prompt_answer::ok;
            }
            const prompt_answer answer = seam.answers.front();
            seam.answers.pop_front();
            return answer;
        }
        if (seam.answers.empty()) {
            ++seam.unanswered;
            return prompt_answer::no;
        }
        const prompt_answer answer = seam.answers.front();
        seam.answers.pop_front();
        return answer;
    }
    // Button captions are set here so that they are Japanese whatever translations the
    // machine has; the mnemonics let Y and N answer from the keyboard.
    if (kind != prompt_kind::yes_no) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        speak_in_the_window_font(box, parent);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
        QPushButton* open = nullptr;
        if (kind == prompt_kind::ok_or_open_page) {
            open = box.addButton(QStringLiteral("ページを開く"), QMessageBox::ActionRole);
        }
        // OK stays the default and the answer to Escape: Enter does what it always did.
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        focus_on_buttons_only(box);
        box.exec();
        give_activation_back(parent);
        return open && box.clickedButton() == open ? prompt_answer::open_page : prompt_answer::ok;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    speak_in_the_window_font(box, parent);
    // The style's own question icon is a small bitmap, blurred at a scale factor of 2: the
    // box keeps its question kind (what a screen reader and the tests read) and shows one
    // drawn from a vector image at the screen's scale.
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        icon->setPixmap(question_icon(box.devicePixelRatioF()));
        // A screen reader names the picture by its kind rather than as an unnamed image.
        icon->setAccessibleName(QStringLiteral("質問"));
    }
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton(QMessageBox::Yes);
    focus_on_buttons_only(box);
    const bool yes = box.exec() == QMessageBox::Yes;
    give_activation_back(parent);
    return yes ? prompt_answer::yes : prompt_answer::no;
}

namespace prompt_seam {
void begin() {
    prompts() = prompt_seam_state{};
    prompts().active = true;
}
void end() {
    prompts() = prompt_seam_state{};
}
void answer_next(prompt_answer answer) {
    prompts().answers.push_back(answer);
}
QList<shown_prompt> take_shown() {
    return std::exchange(prompts().shown, {});
}
qsizetype unused_answers() {
    return qsizetype(prompts().answers.size());
}
qsizetype unanswered() {
    return prompts().unanswered;
}
}  // namespace prompt_seam

bool open_in_browser(const QString& path) {
    if (page_opener_seam::open) return page_opener_seam::open(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString qt_name_filter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    if (parts.size() < 2) return filter.trimmed();
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        filters << (description.contains(u'(' + pattern + u')')
                        ? description
                        : description + QStringLiteral(" (") + pattern + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool show_open(QWidget* parent, open_file_dialog& dialog) {
    auto& seam = file_dialogs();
    std::optional<QString> chosen;
    if (seam.active) {
        seam.shown.append(dialog);
        if (!seam.answers.empty()) {
            chosen = seam.answers.front();
            seam.answers.pop_front();
        }
    } else {
        QFileDialog box(parent, dialog.title);
        box.setFileMode(QFileDialog::ExistingFile);
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setNameFilter(qt_name_filter(dialog.filter));
        // The initial folder may name a file (the previous choice): open in its folder
        // with that file selected.
        const QFileInfo start(dialog.initial_folder);
        if (start.isFile()) {
            box.setDirectory(start.absolutePath());
            box.selectFile(start.fileName());
        } else if (!dialog.initial_folder.isEmpty()) {
            box.setDirectory(dialog.initial_folder);
        }
        if (box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty()) {
            chosen = QDir::toNativeSeparators(box.selectedFiles().constFirst());
        }
    }
    if (!chosen) return false;
    dialog.file_name = *chosen;
    return true;
}

namespace file_dialog_seam {
void begin() {
    file_dialogs() = file_dialog_seam_state{};
    file_dialogs().active = true;
}
void end() {
    file_dialogs() = file_dialog_seam_state{};
}
void choose_next(std::optional<QString> path) {
    file_dialogs().answers.push_back(std::move(path));
}
QList<open_file_dialog> take_shown() {
    return std::exchange(file_dialogs().shown, {});
}
qsizetype unused_answers() {
    return qsizetype(file_dialogs().answers.size());
}
}  // namespace file_dialog_seam

namespace {
bool is_move_between_controls(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
}  // namespace

namespace {

// The main window as what it is, a top-level window (a plain widget would be a "filler",
// and a screen reader then takes the focus in it for focus in an inactive window).
QAccessibleInterface* window_factory(const QString&, QObject* object) {
    if (auto* window = qobject_cast<QWidget*>(object)) {
        if (window->property("norvale_main_window").toBool()) {
            return new QAccessibleWidget(window, QAccessible::Window);
        }
        if (auto* group = qobject_cast<option_group*>(object)) {
            return new QAccessibleWidget(group, QAccessible::Grouping);
        }
    }
    return nullptr;
}

// The screen reader hears of focus only where the focus is: Qt announces the control a
// move was headed for even when the move's own leave check sent the focus back.
void truthful_focus(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Focus && event->child() < 0) {
        // While no window is active (a prompt just closed), the focus is the one its window
        // gives back when it is active again.
        auto* widget = qobject_cast<QWidget*>(event->object());
        const QWidget* holder = QApplication::focusWidget();
        if (!holder && widget) holder = widget->window()->focusWidget();
        if (widget && holder && holder != widget) return;
    }
    if (accessibility_seam::on_event) accessibility_seam::on_event(event);
    // Handed on to the platform's bridge as if no handler were installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&truthful_focus);
}

}  // namespace

void install_accessibility(QWidget* main_window) {
    main_window->setProperty("norvale_main_window", true);
    static const bool installed = [] {
        QAccessible::installFactory(window_factory);
        QAccessible::installUpdateHandler(&truthful_focus);
        return true;
    }();
    Q_UNUSED(installed);
}

namespace {
// Lets every text through with its line breaks made spaces.
class one_line_validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const QString flat = one_line(input);
        if (flat.size() != input.size()) {
            pos -= int(input.left(pos).size() - one_line(input.left(pos)).size());
        }
        input = flat;
        return Acceptable;
    }
};
}  // namespace

text_box_widget::text_box_widget(QWidget* parent) : QLineEdit(parent) {
    setValidator(new one_line_validator(this));
}

std::optional<QString> dropped_file(const QMimeData* mime) {
    if (!mime->hasUrls() || mime->urls().isEmpty()) return std::nullopt;
    const QUrl first = mime->urls().first();
    if (!first.isLocalFile()) return std::nullopt;
    return QDir::toNativeSeparators(first.toLocalFile());
}

void answer_link_drag(QDragMoveEvent* event) {
    if (dropped_file(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void text_box_widget::dragEnterEvent(QDragEnterEvent* event) {
    if (!on_file_drop || !event->mimeData()->hasUrls()) return QLineEdit::dragEnterEvent(event);
    answer_link_drag(event);
}

void text_box_widget::dragMoveEvent(QDragMoveEvent* event) {
    if (!on_file_drop || !event->mimeData()->hasUrls()) return QLineEdit::dragMoveEvent(event);
    answer_link_drag(event);
}

void text_box_widget::dropEvent(QDropEvent* event) {
    if (!on_file_drop || !event->mimeData()->hasUrls()) return QLineEdit::dropEvent(event);
    if (const auto path = dropped_file(event->mimeData())) {
        event->acceptProposedAction();
        on_file_drop(*path);
    } else {
        event->ignore();
    }
}

void text_box_widget::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (is_move_between_controls(event->reason())) emit got_focus(event->reason());
}

void text_box_widget::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (is_move_between_controls(event->reason())) emit lost_focus(event->reason());
}

void text_box_widget::keyPressEvent(QKeyEvent* event) {
    const bool alt_down = event->key() == Qt::Key_Down &&
                          (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    const bool f4 = event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier;
    if (alt_down || f4) {
        event->accept();
        emit drop_down_requested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

namespace {
class enter_presser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        static_cast<QAbstractButton*>(watched)->click();
        return true;
    }
};
}  // namespace

void press_on_enter(QAbstractButton* button) {
    button->installEventFilter(new enter_presser(button));
}

void click_label::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    emit mouse_down();
    event->accept();
}

void click_label::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit clicked();
}

void set_label_colors(QLabel* label, std::optional<std::int32_t> back,
                      std::optional<std::int32_t> fore) {
    QPalette palette = label->palette();
    if (back) palette.setColor(QPalette::Window, to_qcolor(*back));
    if (fore) palette.setColor(QPalette::WindowText, to_qcolor(*fore));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

}  // namespace norvale
