#include "ui/prompts.h"

#include "ui/program_identity.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <deque>

namespace norvale {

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

}  // namespace norvale
