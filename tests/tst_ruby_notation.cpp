// Ruby notation and emphasis dots: each mark in each flavour's form and in a title, with
// markup shown as text, and marks cut by the chunks the page builder is given.
#include "core/page/page_template.h"
#include "core/page/ruby_notation.h"
#include "core/text/cp932.h"

#include <QTest>

using namespace norvale;

namespace {

// An HTML5 ruby, as the page writes it.
QString ruby(const QString& base, const QString& reading) {
    // The full-width parentheses stand in rp elements, which a browser that knows ruby hides and
    // another shows, so the reading stays legible in both.
    return "<ruby>" + base + "<rp>（</rp><rt>" + reading + "</rt><rp>）</rp></ruby>";
}

// Only HTML5 output is expected to carry the class; the classic form of the same mark is a bare em
// element.
QString dots(const QString& text) {
    return "<em class=\"bouten\">" + text + "</em>";
}

// Converts one line in one go, with no builder involved. With ruby_elements false the reading
// follows its base in full-width parentheses instead of ruby elements.
QByteArray with_ruby(QByteArrayView line, page_charset charset, bool ruby_elements) {
    QByteArray out;
    append_with_ruby(out, line, ruby_style{charset, ruby_elements});
    return out;
}

// Runs a whole builder over the pieces and returns just what they added. The size after begin()
// marks where the body text starts, and the last closing body tag marks where it ends. The pieces
// are views, so the caller's bytes must live until this returns.
QByteArray page_body(const document_options& o, const QList<QByteArrayView>& pieces) {
    QByteArray page;
    page_builder builder(o, page);
    builder.begin();
    const qsizetype start = page.size();
    for (QByteArrayView piece : pieces)
        builder.add_text(piece);
    builder.end();
    return page.mid(start, page.lastIndexOf("</body>") - start);
}

}  // namespace

class tst_ruby_notation : public QObject {
    Q_OBJECT
private slots:
    void marks_data();
    void marks();
    void markup_shown_as_text_in_base_and_reading_data();
    void markup_shown_as_text_in_base_and_reading();
    void marks_cut_by_chunks_are_found_data();
    void marks_cut_by_chunks_are_found();
    void off_leaves_marks_as_written();
    void utf8_read_by_bytes_as_by_characters_data();
    void utf8_read_by_bytes_as_by_characters();
    void lines_across_the_builders_blocks_data();
    void lines_across_the_builders_blocks();
    void long_lines_go_on_before_their_end_data();
    void long_lines_go_on_before_their_end();
};

// A row gives one line and its three expected forms: HTML5 elements, classic parentheses, and a
// title with the readings and marks taken out. Where a mark is not valid, the three forms are the
// line itself, so nothing typed by the user is lost.
void tst_ruby_notation::marks_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("html5");
    QTest::addColumn<QString>("classic");
    QTest::addColumn<QString>("title");
    QTest::newRow("bar") << "｜漢字《かんじ》です" << ruby("漢字", "かんじ") + "です"
                         << "漢字（かんじ）です"
                         << "漢字です";
    QTest::newRow("half-width bar")
        << "|東京《とうきょう》" << ruby("東京", "とうきょう") << "東京（とうきょう）"
        << "東京";
    // The bar is what makes this base possible: タワー is kana, so without the bar there would be no
    // kanji right before the mark and no ruby at all. The あ before the bar stays outside.
    QTest::newRow("bar takes everything to the mark")
        << "あ｜東京タワー《とうきょうタワー》"
        << "あ" + ruby("東京タワー", "とうきょうタワー") << "あ東京タワー（とうきょうタワー）"
        << "あ東京タワー";
    QTest::newRow("bar before ASCII")
        << "|HTML《エイチティーエムエル》" << ruby("HTML", "エイチティーエムエル")
        << "HTML（エイチティーエムエル）"
        << "HTML";
    // Going back from the mark, the base takes 京 and 東 and stops at the kana は, so 今日 gets no
    // reading although it is kanji too.
    QTest::newRow("no bar, the kanji right before") << "今日は東京《とうきょう》へ"
                                                    << "今日は" + ruby("東京", "とうきょう") + "へ"
                                                    << "今日は東京（とうきょう）へ"
                                                    << "今日は東京へ";
    QTest::newRow("kanji runs with 々 and ヶ, two on a line")
        << "佐々木《ささき》は霞ヶ関《かすみがせき》へ"
        << ruby("佐々木", "ささき") + "は" + ruby("霞ヶ関", "かすみがせき") + "へ"
        << "佐々木（ささき）は霞ヶ関（かすみがせき）へ"
        << "佐々木は霞ヶ関へ";
    QTest::newRow("〆, ヵ and 〇 are kanji here")
        << "〆切《しめきり》、一ヵ月《いっかげつ》、〇《まる》"
        << ruby("〆切", "しめきり") + "、" + ruby("一ヵ月", "いっかげつ") + "、" +
               ruby("〇", "まる")
        << "〆切（しめきり）、一ヵ月（いっかげつ）、〇（まる）"
        << "〆切、一ヵ月、〇";
    // 﨑 is U+FA11, outside the main kanji block that ends at U+9FFF, so a test of that block alone
    // would leave this name without its ruby.
    QTest::newRow("compatibility ideograph")
        << "神﨑《かんざき》" << ruby("神﨑", "かんざき") << "神﨑（かんざき）"
        << "神﨑";
    // The second base must not reach back over the closing mark of the first, or text already
    // written as a ruby would be taken twice.
    QTest::newRow("a run stops at the ruby before it")
        << "漢字《かんじ》漢字《かんじ》" << ruby("漢字", "かんじ") + ruby("漢字", "かんじ")
        << "漢字（かんじ）漢字（かんじ）"
        << "漢字漢字";
    QTest::newRow("kana before the mark") << "ひらがな《かな》"
                                          << "ひらがな《かな》"
                                          << "ひらがな《かな》"
                                          << "ひらがな《かな》";
    QTest::newRow("at the start of the line") << "《かな》です"
                                              << "《かな》です"
                                              << "《かな》です"
                                              << "《かな》です";
    // A bar with nothing between it and the mark is an escape: the bar is dropped and the mark
    // stays as text, even with kanji before the bar.
    QTest::newRow("escaped mark") << "漢字｜《かんじ》"
                                  << "漢字《かんじ》"
                                  << "漢字《かんじ》"
                                  << "漢字《かんじ》";
    QTest::newRow("escaped with the half-width bar") << "|《注》"
                                                     << "《注》"
                                                     << "《注》"
                                                     << "《注》";
    QTest::newRow("unclosed") << "漢字《かんじ"
                              << "漢字《かんじ"
                              << "漢字《かんじ"
                              << "漢字《かんじ";
    QTest::newRow("empty reading") << "漢字《》"
                                   << "漢字《》"
                                   << "漢字《》"
                                   << "漢字《》";
    // An opening mark inside a reading spoils the outer ruby, and the inner one has only the kana
    // か before it, so neither is converted.
    QTest::newRow("nested mark") << "漢字《か《ん》じ》"
                                 << "漢字《か《ん》じ》"
                                 << "漢字《か《ん》じ》"
                                 << "漢字《か《ん》じ》";
    QTest::newRow("closing mark on its own") << "漢字》かな"
                                             << "漢字》かな"
                                             << "漢字》かな"
                                             << "漢字》かな";
    QTest::newRow("emphasis dots") << "《《傍点》》を打つ" << dots("傍点") + "を打つ"
                                   << "<em>傍点</em>を打つ"
                                   << "傍点を打つ";
    QTest::newRow("emphasis after kanji") << "本当に《《大事》》"
                                          << "本当に" + dots("大事") << "本当に<em>大事</em>"
                                          << "本当に大事";
    // Two opening marks need two closing ones. With one missing the text is not read as a ruby
    // either, and the line stays as it was.
    QTest::newRow("emphasis unclosed") << "《《傍点》"
                                       << "《《傍点》"
                                       << "《《傍点》"
                                       << "《《傍点》";
    QTest::newRow("empty emphasis") << "《《》》"
                                    << "《《》》"
                                    << "《《》》"
                                    << "《《》》";
    // A bar counts as markup only when a mark follows it. Here both kinds of bar are ordinary
    // characters and must survive, in the title too.
    QTest::newRow("bar without a mark") << "a｜b|c"
                                        << "a｜b|c"
                                        << "a｜b|c"
                                        << "a｜b|c";
    // The bar wins over the kanji run: the base starts at あ, although the run before the mark
    // would give just 漢字.
    QTest::newRow("bar, then a ruby without one")
        << "｜あ漢字《かんじ》" << ruby("あ漢字", "かんじ") << "あ漢字（かんじ）"
        << "あ漢字";
}

// One row is checked six times: both element styles and the title, first in UTF-8 and then in code
// page 932. The encoding and the style are separate settings, so ruby elements are also tried in
// code page 932.
void tst_ruby_notation::marks() {
    QFETCH(QString, line);
    QFETCH(QString, html5);
    QFETCH(QString, classic);
    QFETCH(QString, title);
    QCOMPARE(QString::fromUtf8(with_ruby(line.toUtf8(), page_charset::utf8, true)), html5);
    QCOMPARE(QString::fromUtf8(with_ruby(line.toUtf8(), page_charset::utf8, false)), classic);
    QCOMPARE(QString::fromUtf8(without_ruby(line.toUtf8(), page_charset::utf8)), title);
    // In code page 932, where the marks' bytes may also stand inside other characters.
    const QByteArray cp932 = encode_cp932_html(line);
    // The result is decoded before it is compared. A mark wrongly found in the middle of a
    // two-byte character would split that character and show up as different text.
    QCOMPARE(decode_cp932(with_ruby(cp932, page_charset::cp932, false)), classic);
    QCOMPARE(decode_cp932(with_ruby(cp932, page_charset::cp932, true)), html5);
    QCOMPARE(decode_cp932(without_ruby(cp932, page_charset::cp932)), title);
}

void tst_ruby_notation::markup_shown_as_text_in_base_and_reading_data() {
    QTest::addColumn<html_version>("mode");
    QTest::newRow("html5") << html_version::html5;
    QTest::newRow("html 4.01") << html_version::html401;
}

void tst_ruby_notation::markup_shown_as_text_in_base_and_reading() {
    QFETCH(html_version, mode);
    document_options o;
    o.html_mode = mode;
    o.ruby = true;
    o.markup = markup_handling::as_text;
    const bool utf8 = mode == html_version::html5;
    // The line has markup characters in the base, in the reading, between the marks and inside the
    // emphasis. They must be escaped while the tags made for the marks are not, so escaping the
    // finished line as a whole would fail here.
    const QString line = "<b>｜a&b《<&>》 & 《《<i>》》";
    const QString expected =
        utf8 ? "&lt;b&gt;" + ruby("a&amp;b", "&lt;&amp;&gt;") + " &amp; " + dots("&lt;i&gt;") +
                   "<br>\r\n"
             : "&lt;b&gt;a&amp;b（&lt;&amp;&gt;） &amp; <em>&lt;i&gt;</em><br>\r\n";
    // The encoded line is a temporary that the piece views. It lives to the end of this full
    // statement, so it is still there while page_body reads it.
    const QByteArray out = page_body(o, {utf8 ? line.toUtf8() : encode_cp932_html(line)});
    QCOMPARE(utf8 ? QString::fromUtf8(out) : decode_cp932(out), expected);
}

void tst_ruby_notation::marks_cut_by_chunks_are_found_data() {
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<bool>("as_text");
    QTest::newRow("html5") << html_version::html5 << false;
    QTest::newRow("html5, markup as text") << html_version::html5 << true;
    QTest::newRow("xhtml 1.0") << html_version::xhtml10 << false;
    QTest::newRow("html 4.01, markup as text") << html_version::html401 << true;
}

void tst_ruby_notation::marks_cut_by_chunks_are_found() {
    QFETCH(html_version, mode);
    QFETCH(bool, as_text);
    document_options o;
    o.html_mode = mode;
    o.ruby = true;
    o.markup = as_text ? markup_handling::as_text : markup_handling::as_markup;
    const bool utf8 = mode == html_version::html5;
    auto encode = [utf8](const QString& s) { return utf8 ? s.toUtf8() : encode_cp932_html(s); };
    // The text mixes the three line ends CR LF, CR and LF, with an empty line, and its last line
    // has no end. That makes five line breaks in the page, the last one added by the builder when
    // it ends.
    const QByteArray text =
        encode("あ｜漢字《かんじ》\r\n\r\n<b>\r霞ヶ関《かすみがせき》\n《《点》》");
    const QByteArray marker = mode == html_version::xhtml10 ? "<br />\r\n" : "<br>\r\n";
    const QString base = utf8 ? ruby("漢字", "かんじ") : "漢字（かんじ）";
    const QString second = utf8 ? ruby("霞ヶ関", "かすみがせき") : "霞ヶ関（かすみがせき）";
    const QByteArray expected = encode("あ" + base) + marker + marker +
                                (as_text ? "&lt;b&gt;" : "<b>") + marker + encode(second) + marker +
                                encode(utf8 ? dots("点") : "<em>点</em>") + marker;
    // The uncut text comes first, so a failure here means the expected text or the conversion is
    // wrong, and a failure in the loop below means a cut is to blame.
    QCOMPARE(page_body(o, {text}), expected);
    // The first cut goes through every byte position, both ends included, so it also falls inside
    // characters, inside double marks and between CR and LF, which must still give one break.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        // The second cut starts at the first, which makes the middle piece empty, and moves on by
        // three bytes to keep the number of pages built down.
        for (qsizetype cut2 = cut; cut2 <= text.size(); cut2 += 3) {
            const QByteArrayView t(text);
            const QByteArray body =
                page_body(o, {t.first(cut), t.sliced(cut, cut2 - cut), t.sliced(cut2)});
            QVERIFY2(body == expected, qPrintable(QString("cut at %1 and %2").arg(cut).arg(cut2)));
        }
    }
}

// The ruby option is not set here, so the test also depends on its default being off. The line
// break is still added.
void tst_ruby_notation::off_leaves_marks_as_written() {
    document_options o;
    o.html_mode = html_version::html5;
    const QByteArray text = QStringLiteral("｜漢字《かんじ》《《点》》").toUtf8();
    QCOMPARE(page_body(o, {text}), text + "<br>\r\n");
}

void tst_ruby_notation::utf8_read_by_bytes_as_by_characters_data() {
    // UTF-8 is read by its bytes; these lines have bytes that are no character, or marks
    // packed close, where a byte-wise reading could go wrong.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("stray continuation byte before the kanji") << QByteArray(
        "\x80"
        "漢字《かんじ》");
    QTest::newRow("cut lead byte right before the kanji") << QByteArray(
        "\xE3"
        "漢《か》");
    // E6 BC is 漢 without its last byte. The mark therefore has no whole kanji before it, though a
    // look at the nearest lead byte alone would suggest one.
    QTest::newRow("cut lead byte right before the mark") << QByteArray(
        "漢\xE6\xBC"
        "《か》");
    // F0 A0 AE B7 is U+20BB7, a kanji beyond the first 65536 characters, so the run has to step
    // back over four bytes as well as three.
    QTest::newRow("four-byte kanji") << QByteArray(
        "\xF0\xA0\xAE\xB7"
        "野《よしの》");
    // These bytes would work out to U+F90A, a compatibility ideograph, but that value fits in
    // three bytes, so the four-byte form is invalid and is no kanji.
    QTest::newRow("overlong four-byte form of a kanji before the mark") << QByteArray(
        "\xF0\x8F\xA4\x8A"
        "《か》");
    QTest::newRow("surrogate in three bytes before the mark") << QByteArray(
        "漢\xED\xA0\x80"
        "《か》");
    // The opening mark is E3 80 8A, and this differs from it in the first byte alone. A search
    // that looked just at the last two bytes would find a mark here.
    QTest::newRow("overlong form of the mark's bytes") << QByteArray(
        "漢\xE0\x80\x8A"
        "か》");
    QTest::newRow("wide bar cut before the mark") << QByteArray(
        "\xEF\xBD"
        "漢《か》");
    QTest::newRow("nothing but marks") << QByteArray("《《》》《》｜《|《》《《《");
    QTest::newRow("three opening marks") << QByteArray("《《《点》》》");
    QTest::newRow("two bars") << QByteArray("｜｜《か》|｜漢《か》");
    QTest::newRow("bar before emphasis") << QByteArray("｜《《点》》");
    QTest::newRow("close mark of emphasis cut") << QByteArray("《《点》\xE3\x80");
    QTest::newRow("kanji run after a ruby") << QByteArray("漢《か》字《じ》");
}

// The expected result comes from a second reader that goes character by character. This shows that
// the two agree, in both element styles; the right output for ordinary marks is fixed by the rows
// of marks_data.
void tst_ruby_notation::utf8_read_by_bytes_as_by_characters() {
    QFETCH(QByteArray, line);
    for (bool elements : {false, true}) {
        QByteArray by_characters;
        append_with_ruby_by_characters(by_characters, line,
                                       ruby_style{page_charset::utf8, elements});
        QCOMPARE(with_ruby(line, page_charset::utf8, elements), by_characters);
    }
}

void tst_ruby_notation::lines_across_the_builders_blocks_data() {
    // The builder takes a chunk in blocks of 64 KiB: a line (and a mark in it) across the
    // edge of one is held until its end.
    QTest::addColumn<int>("before");
    // The value is the offset where the mark starts, as the first line with its CR LF fills
    // exactly that many bytes. Four bytes before the edge means the edge falls after 漢 and one
    // byte of 字.
    QTest::newRow("mark across the edge") << 65536 - 4;
    QTest::newRow("mark just past the edge") << 65536 + 3;
    QTest::newRow("break at the edge") << 65536 - 2;
    QTest::newRow("line over two edges") << 2 * 65536 - 1;
}

void tst_ruby_notation::lines_across_the_builders_blocks() {
    QFETCH(int, before);
    document_options o;
    o.html_mode = html_version::html5;
    o.ruby = true;
    const QByteArray mark = QStringLiteral("漢字《かんじ》").toUtf8();
    const QByteArray first = QByteArray(before - 2, 'a') + "\r\n";
    // The mark at the end of this line has a "b" before it, which ends the kanji run. Its base is
    // therefore 漢字, however many blocks the line has crossed, and it converts exactly as the mark
    // alone does.
    const QByteArray long_line = QByteArray(3 * 65536, 'b') + mark + "c";
    const QByteArray text = first + mark + long_line + "\n" + mark;
    const QByteArray converted = with_ruby(mark, page_charset::utf8, true);
    const QByteArray expected = QByteArray(before - 2, 'a') + "<br>\r\n" + converted +
                                QByteArray(3 * 65536, 'b') + converted + "c<br>\r\n" + converted +
                                "<br>\r\n";
    QCOMPARE(page_body(o, {text}), expected);
}

void tst_ruby_notation::long_lines_go_on_before_their_end_data() {
    // A line of megabytes is written as far as its marks are settled, not held whole; a
    // mark still open when a piece ends is settled by what follows (and holds the line from
    // its start until then).
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<QByteArray>("line");  // UTF-8, in code page 932 for a classic page
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("goes_on");  // half the line is in the page when half has come
    const QByteArray kana = QStringLiteral("かな").toUtf8().repeated(200000);  // 2.4 MB
    const QByteArray ruby = QStringLiteral("漢字《かんじ》").toUtf8();
    const QByteArray open = ruby.left(9);  // 漢字《
    QByteArray many;
    // Builds a line of about 3 MB, 300 times 10033 bytes. The kana are cut at 10007 bytes, which
    // is not a multiple of three, so each stretch ends in a broken character. The bar at the end
    // of one round stays open until the mark of the next, about 10 KB later.
    for (int i = 0; i < 300; ++i)
        many += kana.left(10007) + ruby + "|b" + QStringLiteral("｜").toUtf8();
    const auto html5 = html_version::html5;
    QTest::newRow("marks all along") << html5 << many << 65536 + 1 << true;
    QTest::newRow("marks all along, odd pieces") << html5 << many << 1000003 << true;
    QTest::newRow("marks all along, code page 932")
        << html_version::html401 << many << 65536 + 1 << true;
    QTest::newRow("code page 932, odd pieces") << html_version::xhtml10 << many << 99999 << true;
    QTest::newRow("no marks") << html5 << kana + kana << 65536 << true;
    QTest::newRow("a bar long before its mark")
        << html5 << QStringLiteral("｜").toUtf8() + kana + ruby + kana << 65536 << false;
    QTest::newRow("a reading longer than a piece")
        << html5 << open + kana + QStringLiteral("》").toUtf8() + kana << 65536 << false;
    QTest::newRow("emphasis over megabytes")
        << html5 << QStringLiteral("《《").toUtf8() + kana + QStringLiteral("》》").toUtf8() + kana
        << 4096 << false;
    // With no bar, the run of kanji may turn out to be the base of a mark to come, so none of it
    // can be settled early. Dropping six bytes from the sample ruby leaves the mark without its
    // own kanji.
    QTest::newRow("kanji run of megabytes")
        << html5 << QStringLiteral("漢").toUtf8().repeated(900000) + ruby.sliced(6) << 65536
        << false;
    // The mark could still be closed until the line ends, so the text after it has to wait, and in
    // the end it is written as it stands.
    QTest::newRow("unclosed mark") << html5 << open + kana + kana << 65536 << false;
    QTest::newRow("code page 932, a reading longer than a piece")
        << html_version::html401 << open + kana + kana + QStringLiteral("》").toUtf8() + kana
        << 65536 << false;
    // The mebibyte held ends in the lead byte of 《 (code page 932's 81 73).
    QTest::newRow("code page 932, a mark cut where the line is first written")
        << html_version::html401 << QByteArray((1 << 20) - 5, 'a') + ruby + kana << 65536 << false;
}

void tst_ruby_notation::long_lines_go_on_before_their_end() {
    QFETCH(html_version, mode);
    QFETCH(QByteArray, line);
    QFETCH(int, chunk);
    QFETCH(bool, goes_on);
    const bool utf8 = mode == html_version::html5;
    // Converting first means that the piece size and the half-way point below count bytes of code
    // page 932. A broken UTF-8 character becomes a replacement character on the way.
    if (!utf8) line = encode_cp932_html(QString::fromUtf8(line));
    document_options o;
    o.html_mode = mode;
    o.ruby = true;
    QByteArray page;
    page_builder builder(o, page);
    builder.begin();
    const qsizetype head = page.size();
    qsizetype at_half = -1;  // the page's size when half the line has come
    for (qsizetype at = 0; at < line.size(); at += chunk) {
        builder.add_text(
            QByteArrayView(line).sliced(at, std::min<qsizetype>(chunk, line.size() - at)));
        // Taken once, after the first piece that reaches the middle, and before end() can write
        // out what is still held.
        if (at_half < 0 && at + chunk >= line.size() / 2) at_half = page.size() - head;
    }
    builder.end();
    // A quarter of the line is the dividing mark: a builder that keeps going has written more than
    // that by half-way, and one that waits on an open mark has not. The rows with false thus also
    // check that the text really is held.
    QCOMPARE(at_half > line.size() / 4, goes_on);
    const QByteArray body = page.mid(head, page.lastIndexOf("</body>") - head);
    const QByteArray marker = mode == html_version::xhtml10 ? "<br />\r\n" : "<br>\r\n";
    // The same line converted in one call is the measure, so however the pieces fell, the page
    // must match it byte for byte.
    QCOMPARE(body, with_ruby(line, utf8 ? page_charset::utf8 : page_charset::cp932, utf8) + marker);
}

QTEST_GUILESS_MAIN(tst_ruby_notation)
#include "tst_ruby_notation.moc"
