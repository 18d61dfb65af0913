#include "ui/work_dialog.h"

#include "ui/messages.h"
#include "ui/press_on_enter.h"
#include "ui/program_identity.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvale {

work_dialog::work_dialog(const QString& what, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("progress"));
    setWindowTitle(program_title);
    // A screen reader says the dialog's description with its name when it opens: what is
    // being done, not only the program's name.
    setAccessibleDescription(what);
    label_ = new QLabel(what, this);
    label_->setObjectName(QStringLiteral("progress_label"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progress_bar"));
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    // A screen reader names the bar by what it measures.
    bar_->setAccessibleName(what);
    label_->setBuddy(bar_);
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel_->setObjectName(QStringLiteral("progress_cancel"));
    cancel_->setDefault(true);
    press_on_enter(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &work_dialog::ask_to_cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(fontMetrics().horizontalAdvance(what) + 80);
    cancel_->setFocus();
}

void work_dialog::set_permille(int value) {
    bar_->setValue(value);
}

void work_dialog::set_what(const QString& what) {
    if (saving_ || label_->text() == what) return;
    label_->setText(what);
    bar_->setAccessibleName(what);
}

void work_dialog::show_saving() {
    if (saving_) return;
    saving_ = true;
    label_->setText(window_texts::saving);
    bar_->setAccessibleName(window_texts::saving);
    bar_->setValue(bar_->maximum());
    setAccessibleDescription(window_texts::saving);
    const bool had_focus = cancel_->hasFocus();
    cancel_->setEnabled(false);
    // The focus leaves the disabled button for the dialog itself, and a screen reader says
    // the dialog again, with its new words.
    if (had_focus) setFocus(Qt::OtherFocusReason);
}

void work_dialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    ask_to_cancel();
}

void work_dialog::reject() {
    ask_to_cancel();
}

void work_dialog::ask_to_cancel() {
    if (!saving_ && on_cancel) on_cancel();
}

}  // namespace norvale
