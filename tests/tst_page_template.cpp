/*
 * Builds whole pages with page_builder and compares them byte for byte with pages spelled out by
 * hand, one head for each HTML flavour. The data slots pair a flavour and break style with a text
 * and the page it must give; built runs the fixed order of calls, begin, add_text, end, into a
 * byte array. Other cases check that titles and colour codes go into the head as they are, and
 * that a text fed one byte at a time gives the page that page_from_lines makes of its lines.
 */
#include "core/page/page_template.h"
#include "page_from_lines.h"

#include <QTest>

using namespace norvale;
using norvale::testing::page_from_lines;

namespace {

// The builder is handed the title as bytes, so the bytes must already suit the page: UTF-8 for
// HTML5, Shift_JIS for the two older flavours. The colours go in the order background, text, link,
// visited link, active link, as the heads below show.
document_options design_options(html_version mode, break_kind breaks) {
    document_options o;
    o.html_mode = mode;
    o.break_style = breaks;
    // メモ, in the flavour's charset
    o.title = mode == html_version::html5 ? "\xE3\x83\xA1\xE3\x83\xA2" : "\x83\x81\x83\x82";
    o.colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
    return o;
}

// The page of text, given to the builder in one piece.
QByteArray built(const document_options& o, QByteArrayView text) {
    QByteArray page;
    page_builder builder(o, page);
    builder.begin();
    builder.add_text(text);
    builder.end();
    return page;
}

// Seven lines, each ended by CR LF. With the two of the closing tags that makes the 9 fixed lines
// of the marker rows; the XML declaration makes it 10 for XHTML 1.0, and HTML5's fifteen-line head
// makes it 17.
const QByteArray html401_head =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
    "<html lang=\"ja\">\r\n"
    "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
    "<title>\x83\x81\x83\x82</title>\r\n"
    "<meta name=\"GENERATOR\" content=\"velmarch\">\r\n"
    "</head>\r\n"
    "<body bgcolor=\"#CCCC99\" text=\"#330033\" link=\"#003333\" vlink=\"#336666\" "
    "alink=\"#99FFFF\">\r\n";

const QByteArray xhtml10_head =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"ja\" lang=\"ja\" dir=\"ltr\">\r\n"
    "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\" />\r\n"
    "<title>\x83\x81\x83\x82</title>\r\n"
    "<meta name=\"GENERATOR\" content=\"velmarch\" />\r\n"
    "</head>\r\n"
    "<body bgcolor=\"#CCCC99\" text=\"#330033\" link=\"#003333\" vlink=\"#336666\" "
    "alink=\"#99FFFF\">\r\n";

const QByteArray html5_head =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"ja\">\r\n"
    "<head>\r\n"
    "<meta charset=\"utf-8\">\r\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "<title>\xE3\x83\xA1\xE3\x83\xA2</title>\r\n"
    "<meta name=\"generator\" content=\"velmarch\">\r\n"
    "<style>\r\n"
    "body { background-color: #CCCC99; color: #330033; }\r\n"
    "a:link { color: #003333; }\r\n"
    "a:visited { color: #336666; }\r\n"
    "a:active { color: #99FFFF; }\r\n"
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n";

}  // namespace

// The macro specialises a template of Qt's, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(html_version)
Q_DECLARE_METATYPE(break_kind)

class tst_page_template : public QObject {
    Q_OBJECT
private slots:
    void whole_page_data();
    void whole_page();
    void texts_are_inserted_unchanged_data();
    void texts_are_inserted_unchanged();
    void builder_in_pieces_matches_whole_page();
};

void tst_page_template::whole_page_data() {
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<break_kind>("breaks");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("fixed_lines");

    // An empty line in the middle, a two-byte character, bare markup and no final break: the page
    // must keep the markup unescaped and still end the last line.
    const QByteArray three = "one\r\n\r\n\x82\xA0&<b>";
    const QByteArray three_utf8 = "one\r\n\r\n\xE3\x81\x82&<b>";
    const QByteArray tail = "</body>\r\n</html>\r\n";
    QTest::newRow("html401 markers")
        << html_version::html401 << break_kind::markers << three
        << html401_head + "one<br>\r\n<br>\r\n\x82\xA0&<b><br>\r\n" + tail << 9;
    QTest::newRow("xhtml10 markers")
        << html_version::xhtml10 << break_kind::markers << three
        << xhtml10_head + "one<br />\r\n<br />\r\n\x82\xA0&<b><br />\r\n" + tail << 10;
    // The preformatted style adds one fixed line, the opening tag's. The closing tag adds none, as
    // the body's end follows it on the same line: 9 becomes 10.
    QTest::newRow("html401 preformatted")
        << html_version::html401 << break_kind::preformatted << three
        << html401_head + "<pre>\r\none\r\n\r\n\x82\xA0&<b>\r\n</pre>" + tail << 10;
    QTest::newRow("xhtml10 preformatted")
        << html_version::xhtml10 << break_kind::preformatted << three
        << xhtml10_head + "<pre>\r\none\r\n\r\n\x82\xA0&<b>\r\n</pre>" + tail << 11;
    QTest::newRow("html5 markers")
        << html_version::html5 << break_kind::markers << three_utf8
        << html5_head + "one<br>\r\n<br>\r\n\xE3\x81\x82&<b><br>\r\n" + tail << 17;
    QTest::newRow("html5 preformatted")
        << html_version::html5 << break_kind::preformatted << three_utf8
        << html5_head + "<pre>\r\none\r\n\r\n\xE3\x81\x82&<b>\r\n</pre>" + tail << 18;
    QTest::newRow("no lines, markers")
        << html_version::html401 << break_kind::markers << QByteArray() << html401_head + tail << 9;
    QTest::newRow("no lines, preformatted")
        << html_version::xhtml10 << break_kind::preformatted << QByteArray()
        << xhtml10_head + "<pre>\r\n</pre>" + tail << 11;
    QTest::newRow("html5, no lines, preformatted")
        << html_version::html5 << break_kind::preformatted << QByteArray()
        << html5_head + "<pre>\r\n</pre>" + tail << 18;
}

void tst_page_template::whole_page() {
    QFETCH(html_version, mode);
    QFETCH(break_kind, breaks);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, page);
    QFETCH(int, fixed_lines);

    const QByteArray made = built(design_options(mode, breaks), text);
    QCOMPARE(made, page);
    QVERIFY(made.endsWith("\r\n"));
    // Breaks separate the lines of these samples, so there is one line more than breaks: two
    // breaks in the sample text give 3, and 9 fixed lines make 12 in all. The empty text has no
    // line at all. A sample that ended in a break would not fit this sum, since a final break
    // starts no new line.
    const int lines = text.isEmpty() ? 0 : int(text.count("\r\n")) + 1;
    QCOMPARE(made.count("\r\n"), fixed_lines + lines);
    QCOMPARE(made.count('\n'), made.count("\r\n"));  // no bare line feed anywhere
}

void tst_page_template::texts_are_inserted_unchanged_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("color");
    QTest::addColumn<QByteArray>("expected_title_line");
    QTest::addColumn<QByteArray>("expected_bgcolor");
    // Nothing is put in place of an empty code: the number sign stands alone in the attribute.
    QTest::newRow("empty title and code")
        << QByteArray() << QByteArray() << QByteArray("<title></title>")
        << QByteArray("bgcolor=\"#\"");
    QTest::newRow("lower case, three digits")
        << QByteArray("a") << QByteArray("abc") << QByteArray("<title>a</title>")
        << QByteArray("bgcolor=\"#abc\"");
    QTest::newRow("markup and quotes kept")
        << QByteArray("\"A&B\" <i>") << QByteArray("ffcc00")
        << QByteArray("<title>\"A&B\" <i></title>") << QByteArray("bgcolor=\"#ffcc00\"");
    QTest::newRow("spaces not trimmed")
        << QByteArray("  x ") << QByteArray("CCCC99") << QByteArray("<title>  x </title>")
        << QByteArray("bgcolor=\"#CCCC99\"");
}

void tst_page_template::texts_are_inserted_unchanged() {
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, color);
    QFETCH(QByteArray, expected_title_line);
    QFETCH(QByteArray, expected_bgcolor);
    document_options o = design_options(html_version::html401, break_kind::markers);
    o.title = title;
    // Colour 0 is the background. The other four keep their design values, so the text attribute
    // must follow straight after the one under test.
    o.colors[0] = color;
    const QByteArray page = built(o, {});
    QVERIFY(page.contains("\r\n" + expected_title_line + "\r\n"));
    QVERIFY(page.contains("<body " + expected_bgcolor + " text="));
}

// One byte at a time, the CR and the LF of a break come in separate calls, and the output so far
// is gone by the next one. The builder must therefore remember a CR by itself and not look back
// into its buffer: four lines come out, the third one empty.
void tst_page_template::builder_in_pieces_matches_whole_page() {
    const document_options o = design_options(html_version::xhtml10, break_kind::markers);
    const QByteArray text = "a\r\nb\r\n\r\nc";
    QByteArray out;
    page_builder builder(o, out);
    builder.begin();
    QByteArray drained;
    for (char c : text) {
        // The view points at the loop's own variable, which ends with the turn, so the builder
        // must take what it needs before add_text returns.
        builder.add_text(QByteArrayView(&c, 1));
        drained += out;  // a writer empties the buffer between pieces
        out.clear();
    }
    builder.end();
    QCOMPARE(drained + out, page_from_lines(o, {"a", "b", "", "c"}));
}

QTEST_GUILESS_MAIN(tst_page_template)
#include "tst_page_template.moc"
