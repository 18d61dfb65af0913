// With <, > and & shown as text, every page is valid for its flavour whatever the text
// holds: a novel written in ruby notation and texts of odd bytes, in both break styles,
// with ruby on and off. HTML5 pages are checked by the Nu Html Checker for errors and
// warnings alike.
#include "core/page/page_writer.h"
#include "core/text/cp932.h"
#include "page_checkers.h"
#include "test_files.h"
#include "text_bytes.h"

#include <unistd.h>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace norvale;
using namespace norvale::testing;

namespace {

// A short story in the notation web novels use, with a mark of every kind and some that
// stay as written.
const QString novel = QStringLiteral(
    "｜吾輩《わがはい》の朝\r\n"
    "\r\n"
    "　春の朝、佐々木《ささき》は霞ヶ関《かすみがせき》の駅を出た。\r\n"
    "　空は《《まだ》》青く、風が|木漏れ日《こもれび》を揺らしている。\r\n"
    "「｜《注》この先、工事中」と札にある。\r\n"
    "　彼女は微笑《ほほえ》んで、ひらがな《かな》の看板を指した。\r\n"
    "　一ヵ月《いっかげつ》ぶりの〆切《しめきり》、神崎《かんざき》の机には〇《まる》印。\r\n"
    "　括弧《かっこ が閉じないまま、行は終わる。《》も《《》》も空のまま。\r\n"
    "　<b>太字</b> & 記号 1 < 2 > 0、｜AT&T《エーティー&ティー》\r\n");

struct sample {
    const char* name;
    QByteArray bytes;
    bool classic = false;  // also for the classic flavours, whose DTDs allow no controls
};

// Texts whose bytes a page could trip over.
QList<sample> odd_texts() {
    return {
        {"novel, code page 932", encode_cp932_html(novel), true},
        {"novel, utf-8", novel.toUtf8(), true},
        {"novel, utf-16 with mark", QByteArray("\xFF\xFE") + utf16(novel, false), true},
        // (Few of them: a text of many control bytes is no text, and is refused.)
        {"controls and DEL", QByteArray("a\x01\x08\x0B\x1A\x1B\x7F"
                                        "b\tc\fd\r\n",
                                        14) +
                                 QByteArray("\x82\xA0\x82\xA2").repeated(40)},
        {"markup and references",
         "<!-- x --> ]]> </pre> <br> &amp; &#0; &nbsp &lt\r\n"
         "<script>alert(1)</script><p class=\"x'\">\r\n",
         true},
        {"unreadable code page 932", QByteArray("\x82\xA0\x85\x9F\x82 \xFF\x80\xA0\r\n\x82")},
        // (Characters are kept as they are: a text not in normalization form C, such as
        // kana with a combining sound mark, gets the HTML checker's warning.)
        {"utf-8 oddities",
         "\xEF\xBB\xBF"
         "a\xC2\x85\xEF\xB7\x90\xEF\xBF\xBE\xEE\x80\x80"
         "\xE2\x80\xA8\xEF\xBB\xBF\xF0\x9F\x98\x80\xFF\xE3\x81"},
        {"english",
         "It was a bright cold day in April, and the clocks were striking.\r\n"
         "Nobody answered the door, so the letter went back to the post office.\r\n"},
        {"empty", ""},
        {"blank lines only", "\r\n\r\n  \r\n"},
        {"line breaks of every kind, no final one", "a\rb\nc\r\n\r\rd"},
        {"one long line", QByteArray("\x82\xA0<&>").repeated(20000)},
    };
}

}  // namespace

// Runs headless Chromium on the page at path with arguments; what it printed.
QByteArray chromium(const QString& path, const QStringList& arguments, const QString& profile) {
    QStringList all = {"--headless",
                       "--disable-gpu",
                       "--disable-quic",
                       "--no-first-run",
                       "--disable-background-networking",
                       "--disable-component-update",
                       "--disable-sync",
                       "--user-data-dir=" + profile};
    if (::geteuid() == 0) all << "--no-sandbox";  // it will not start as root otherwise
    QProcess browser;
    browser.start(QStringLiteral("chromium"), all + arguments + QStringList{"file://" + path});
    if (!browser.waitForFinished(120000)) return {};
    return browser.readAllStandardOutput();
}

// How many pixels of image have the colour rgb.
int pixels_of(const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    }
    return n;
}

class tst_page_validation : public QObject {
    Q_OBJECT
private slots:
    void pages_are_valid_data();
    void pages_are_valid();
    void chromium_shows_the_colours_and_the_text();
};

void tst_page_validation::pages_are_valid_data() {
    QTest::addColumn<html_version>("mode");
    QTest::newRow("html5") << html_version::html5;
    QTest::newRow("xhtml 1.0") << html_version::xhtml10;
    QTest::newRow("html 4.01") << html_version::html401;
}

void tst_page_validation::pages_are_valid() {
    QFETCH(html_version, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList pages;
    int n = 0;
    for (const sample& text : odd_texts()) {
        if (mode != html_version::html5 && !text.classic) continue;
        const QString input = dir.filePath(QString("text%1.txt").arg(n));
        write_file(input, text.bytes);
        for (break_kind breaks : {break_kind::markers, break_kind::preformatted}) {
            for (bool ruby : {false, true}) {
                page_options options;
                options.html_mode = mode;
                options.break_style = breaks;
                options.markup = markup_handling::as_text;
                options.ruby = ruby;
                options.colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
                options.title = page_title::first_line(true);
                const QString page = dir.filePath(QString("page%1.htm").arg(pages.size()));
                const auto error = write_page(input, page, options);
                QVERIFY2(!error, text.name);
                pages << page;
            }
        }
        ++n;
    }
    // One run for all: the HTML5 checker takes a while to start.
    if (mode != html_version::html401) {
        const QString complaints = checker_complaints(mode, pages);
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
        return;
    }
    for (const QString& page : pages) {
        const QString complaints = checker_complaints(mode, {page});
        QVERIFY2(complaints.isEmpty(), qPrintable(page + ": " + complaints));
    }
}

void tst_page_validation::chromium_shows_the_colours_and_the_text() {
    if (QStandardPaths::findExecutable("chromium").isEmpty()) {
        QFAIL("chromium is missing: tools/setup installs it");
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The novel in code page 932, with a link in its own colour.
    const QString text = novel + "<a href=\"https://example.invalid/\">リンク</a>\r\n";
    write_file(dir.filePath("novel.txt"), encode_cp932_html(text));
    page_options options;
    options.html_mode = html_version::html5;
    options.ruby = true;
    options.colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
    options.title = page_title::first_line(false);
    const QString page = dir.filePath("novel.htm");
    QVERIFY(!write_page(dir.filePath("novel.txt"), page, options));

    // The text as the browser read it: every character as written, the rubies as rubies.
    const QString dom = QString::fromUtf8(chromium(page, {"--dump-dom"}, dir.filePath("a")));
    QVERIFY2(dom.contains("<title>吾輩の朝</title>"), qPrintable(dom.left(400)));
    for (const QString& piece :
         {QStringLiteral("<ruby>佐々木<rp>（</rp><rt>ささき</rt><rp>）</rp></ruby>は"),
          QStringLiteral("「《注》この先、工事中」と札にある。"),
          QStringLiteral("<em class=\"bouten\">まだ</em>")}) {
        QVERIFY2(dom.contains(piece), qPrintable(piece));
    }
    QVERIFY(!dom.contains(QChar(0xFFFD)));

    // And drawn: the background all round, the text's and the link's colours in the letters.
    const QString shot = dir.filePath("novel.png");
    chromium(page, {"--hide-scrollbars", "--window-size=640,360", "--screenshot=" + shot},
             dir.filePath("b"));
    const QImage image(shot);
    QVERIFY2(!image.isNull(), "no screenshot");
    QVERIFY(pixels_of(image, 0xCCCC99) > image.width() * image.height() / 2);
    QVERIFY(pixels_of(image, 0x330033) > 50);
    QVERIFY(pixels_of(image, 0x003333) > 10);
}

QTEST_GUILESS_MAIN(tst_page_validation)
#include "tst_page_validation.moc"
