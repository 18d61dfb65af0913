// The reference for start-up: a plain Qt Widgets window holding the main window's 39
// controls (the same kinds, places, texts, fonts and colours), built and then shown as any
// Qt program is, with nothing of norvale's own.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace {

// Twips at 96 dpi, the only resolution the bench runs at.
QRect at(int left, int top, int width, int height) {
    // 1440 twips to the inch over 96 pixels leaves 15 twips per pixel. Integer division drops any
    // remainder, so keep sizes multiples of 15: 495 gives 33.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

QFont font_of(const char* design, const char* linux_font, const char* fallback, qreal points) {
    QFont font;
    // Qt tries the families in this order, so the later names count only where the earlier ones
    // are not installed.
    font.setFamilies(
        {QString::fromUtf8(design), QString::fromUtf8(linux_font), QString::fromUtf8(fallback)});
    font.setPointSizeF(points);
    return font;
}

template <class Widget>
Widget* put(QWidget* parent, const QRect& rect, const char* text = nullptr) {
    // The parent owns the new widget and deletes it, so callers may drop the returned pointer.
    auto* widget = new Widget(parent);
    widget->setGeometry(rect);
    // QFrame has no setText, so for it this branch is discarded at compile time and one template
    // serves every kind of control.
    if constexpr (requires { widget->setText(QString()); }) {
        if (text) widget->setText(QString::fromUtf8(text));
    }
    return widget;
}

QLabel* label(QWidget* parent, const QRect& rect, const char* text) {
    auto* caption = put<QLabel>(parent, rect, text);
    // QLabel centres its text vertically unless told otherwise.
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return caption;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared after app, so the window and its children are destroyed while the application
    // object still exists.
    QWidget window;
    window.setWindowTitle(QStringLiteral("plain"));
    window.setFixedSize(312, 470);
    // Controls without a font of their own inherit this one.
    window.setFont(font_of("ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP", 9));

    label(&window, at(120, 120, 1935, 255), "タイトル");
    label(&window, at(120, 840, 1935, 255), "色設定");
    const char* titles[5] = {"背景色", "テキスト色", "リンク色", "既読リンク色",
                             "アクティブリンク色"};
    const int title_widths[5] = {1215, 1455, 1215, 1215, 1455};
    for (int i = 0; i < 5; ++i)
        label(&window, at(360, 1200 + 360 * i, title_widths[i], 255), titles[i]);
    label(&window, at(120, 4320, 1935, 255), "読み込みファイル");
    label(&window, at(120, 4920, 1935, 255), "書き出しファイル");
    QLabel* version = label(&window, at(4200, 6120, 495, 255), "Ver. 1.1");
    version->setFont(font_of("ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP", 6.75));
    // A changed copy has no effect until setPalette hands it back.
    QPalette grey = version->palette();
    grey.setColor(QPalette::WindowText, QColor(0x6d, 0x6d, 0x6d));
    version->setPalette(grey);

    const char* previews[5] = {"", "TEXT", "LINK", "VLINK", "ALINK"};
    // From the second on, these match the codes typed into the boxes below; nothing links the two
    // arrays, so change them together.
    const QColor fores[5] = {Qt::black, QColor(0x33, 0x00, 0x33), QColor(0x00, 0x33, 0x33),
                             QColor(0x33, 0x66, 0x66), QColor(0x99, 0xFF, 0xFF)};
    for (int i = 0; i < 5; ++i) {
        // Rows are 360 twips, or 24 pixels, apart, as for the titles and code boxes: the last has
        // its top at 2640 twips, pixel 176.
        QLabel* preview = put<QLabel>(&window, at(2760, 1200 + 360 * i, 1815, 255), previews[i]);
        preview->setFrameStyle(QFrame::Box | QFrame::Plain);
        preview->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
        QPalette colours = preview->palette();
        colours.setColor(QPalette::Window, QColor(0xCC, 0xCC, 0x99));
        colours.setColor(QPalette::WindowText, fores[i]);
        preview->setPalette(colours);
        // Without this the label would not paint its Window colour and the parent's background
        // would show.
        preview->setAutoFillBackground(true);
    }

    auto* first_line = put<QCheckBox>(&window, at(840, 120, 1455, 255), "一行目を使う");
    put<QLineEdit>(&window, at(840, 480, 3735, 270));
    put<QCheckBox>(&window, at(2400, 120, 2055, 255), "余分な空白を削除する")->setEnabled(false);
    const char* codes[5] = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
    for (int i = 0; i < 5; ++i) {
        auto* code = put<QLineEdit>(&window, at(1920, 1200 + 360 * i, 735, 270), codes[i]);
        code->setFont(font_of("ＭＳ ゴシック", "IPAGothic", "Noto Sans Mono CJK JP", 9));
    }
    put<QLineEdit>(&window, at(120, 4560, 3735, 270));
    put<QPushButton>(&window, at(3960, 4560, 615, 255), "参照...");
    put<QLineEdit>(&window, at(120, 5160, 3735, 270));
    put<QPushButton>(&window, at(480, 5640, 1695, 495), "変換を開始します");
    put<QPushButton>(&window, at(2400, 5640, 1695, 495), "終了します");

    // Radio buttons exclude one another within one parent, so each group needs its own frame; in a
    // shared one, checking HTML 4.01 would uncheck <br>. Places inside count from the frame's
    // corner.
    auto* breaks = put<QFrame>(&window, at(0, 3000, 4335, 615));
    auto* kinds = put<QFrame>(&window, at(0, 3600, 4335, 855));
    label(breaks, at(120, 240, 1935, 255), "テキストの改行の扱い");
    label(kinds, at(120, 240, 1935, 255), "HTMLタイプ");
    put<QRadioButton>(breaks, at(1920, 360, 975, 180), "<pre>");
    put<QRadioButton>(breaks, at(1920, 120, 975, 180), "<br>")->setChecked(true);
    put<QRadioButton>(kinds, at(1920, 360, 1335, 255), "XHTML 1.0");
    put<QRadioButton>(kinds, at(1920, 120, 1335, 255), "HTML 4.01")->setChecked(true);
    put<QRadioButton>(kinds, at(1920, 600, 1335, 255), "HTML5");
    // A doubled & shows as one; a single & would mark a shortcut key.
    put<QCheckBox>(&window, at(120, 6240, 3975, 255), "<、>、&& を文字として表示する");
    put<QCheckBox>(&window, at(120, 6600, 3975, 255), "ルビ記法を変換する（｜漢字《かんじ》）");

    first_line->setFocus();
    // Children made before this call appear with the window; one added later would need its own
    // show.
    window.show();
    return app.exec();
}
