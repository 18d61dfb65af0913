// HTML5 pages: every text the program reads becomes UTF-8 through its own tables, what
// cannot be read or may not stand in a page becomes U+FFFD, the title, and the pieces of
// a text on their way through the transcoder.
#include "core/page/page_writer.h"
#include "core/text/cp932.h"
#include "core/text/transcode.h"
#include "core/text/utf8.h"
#include "core/work/parallel.h"
#include "test_files.h"
#include "text_bytes.h"

#include <QTemporaryDir>
#include <QTest>

using namespace norvale;
using namespace norvale::testing;

namespace {

// No check in these tests reads these colours back; they fill the colour fields so that a complete
// page can be written.
const std::array<QByteArray, 5> design_colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};

// The part of a marker-style HTML5 page that comes from the text.
QByteArray body_of(const QByteArray& page) {
    // "<body>\r\n" is 8 bytes long, so start is the first byte after it. The end is searched from
    // the back, so a "</body>" inside the text would not cut the body short. For the "failed" that
    // page_of returns, start is 7, past its six bytes, and the result is empty, which matches none
    // of the expected bodies.
    const qsizetype start = page.indexOf("<body>\r\n") + 8;
    return page.mid(start, page.lastIndexOf("</body>") - start);
}

QByteArray title_of(const QByteArray& page) {
    // 7 is the length of "<title>". The first match counts, so tags further down in the text do
    // not matter.
    const qsizetype start = page.indexOf("<title>") + 7;
    return page.mid(start, page.indexOf("</title>") - start);
}

// text's lines, each ended by <br>, in UTF-8.
QByteArray marked(const QString& text) {
    QByteArray out;
    // Splitting at \n makes a line after a trailing \n too: "x\n" would give "x<br>" and a bare
    // "<br>". Expected texts therefore leave out the last line break of their input. Nothing is
    // escaped here, so this fits pages whose markup is passed through.
    for (const QString& line : text.split(u'\n'))
        out += line.toUtf8() + "<br>\r\n";
    return out;
}

// Put before an input, this settles the encoding by its mark. It must not reach the body: the
// expected texts of the marked rows start with the text itself.
const QByteArray bom8 = "\xEF\xBB\xBF";

// The defaults are the ones body_of and marked rely on: <br> at line ends, and <, > and & left as
// they are. The title keeps its default unless a test sets it.
page_options html5_options(break_kind breaks = break_kind::markers,
                           markup_handling markup = markup_handling::as_markup) {
    page_options options;
    options.html_mode = html_version::html5;
    options.break_style = breaks;
    options.markup = markup;
    options.colors = design_colors;
    return options;
}

}  // namespace

// The data columns of these tests carry both types through Qt's meta-type system. The macro
// specialises a Qt template, so it has to stand outside the namespaces.
Q_DECLARE_METATYPE(page_title)
Q_DECLARE_METATYPE(text_encoding)

class tst_html5_page : public QObject {
    Q_OBJECT
private slots:
    void init();
    void every_encoding_becomes_utf8_data();
    void every_encoding_becomes_utf8();
    void every_code_page_932_character();
    void unreadable_and_forbidden_become_replacement_data();
    void unreadable_and_forbidden_become_replacement();
    void title_data();
    void title();
    void a_utf8_text_taken_on_trust_that_is_not_starts_again();
    void split_anywhere_gives_the_same_bytes_data();
    void split_anywhere_gives_the_same_bytes();
    void slices_give_the_same_bytes_data();
    void slices_give_the_same_bytes();

private:
    // report may be left out by tests that look at the page alone.
    QByteArray page_of(const QByteArray& input, const page_options& options,
                       page_report* report = nullptr);
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString& name) const { return dir_->filePath(name); }
};

// Qt Test runs this before every data row. Assigning the new directory destroys the old one along
// with its files, so a page left by an earlier row can't be read by mistake.
void tst_html5_page::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Takes the whole way through files: the input is written to disk, converted by write_page and
// read back. The input's name, in.txt, matters, because the title rows expect it wherever a title
// would be blank.
QByteArray tst_html5_page::page_of(const QByteArray& input, const page_options& options,
                                   page_report* report) {
    write_file(path("in.txt"), input);
    const auto error = write_page(path("in.txt"), path("out.htm"), options, nullptr, report);
    // QVERIFY can't be used here, since it returns without a value. The word "failed" has neither
    // a body nor a title, so the caller's comparison fails instead.
    if (error) return "failed";
    return read_file(path("out.htm"));
}

void tst_html5_page::every_encoding_becomes_utf8_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<text_encoding>("encoding");
    // Holds a character from an NEC row, markup and a bare ampersand, so one text shows both the
    // decoding and that markup passes through unchanged.
    const QString memo = QStringLiteral("メモ①\nａ<b>x</b> & 日本語のテキストです。");
    QTest::newRow("utf-8 with mark") << bom8 + memo.toUtf8() << memo << text_encoding::utf8;
    QTest::newRow("utf-8 without mark") << memo.toUtf8() << memo << text_encoding::utf8;
    // NEC row 13 (87 40 ①), NEC-selected IBM kanji (ED 40 纊), IBM kanji (FA 40 ⅰ), the
    // full-width backslash and tilde as Windows reads them, half-width katakana, and the
    // ASCII backslash and tilde.
    QTest::newRow("code page 932, NEC and IBM rows")
        << QByteArray("\x83\x81\x83\x82\x87\x40\xED\x40\xFA\x40\x81\x5F\x81\x60\xB6\xC5\r\n\\~")
        << QStringLiteral("メモ①纊ⅰ＼～ｶﾅ\n\\~") << text_encoding::cp932;
    // The last four bytes are two half-width katakana: in EUC-JP the byte 8E announces one, so 8E
    // B6 is ｶ and 8E C5 is ﾅ.
    QTest::newRow("euc-jp")
        << QByteArray(
               "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA4\xC7"
               "\xA4\xB9\xA1\xA3\r\n\x8E\xB6\x8E\xC5")
        << QStringLiteral("日本語のテキストです。\nｶﾅ") << text_encoding::eucjp;
    QTest::newRow("utf-16 le with mark")
        << QByteArray("\xFF\xFE") + utf16(memo, false) << memo << text_encoding::utf16le;
    QTest::newRow("utf-16 be with mark")
        << QByteArray("\xFE\xFF") + utf16(memo, true) << memo << text_encoding::utf16be;
    // All these bytes are below 80, so the escapes alone tell this from ASCII: ESC $ B switches to
    // two-byte characters and ESC ( B back. The second line switches again for itself.
    QTest::newRow("iso-2022-jp") << QByteArray("\x1B$B$\"4A\x1B(B ok\r\n\x1B$B%F%-%9%H\x1B(B")
                                 << QStringLiteral("あ漢 ok\nテキスト") << text_encoding::iso2022jp;
    // The emoji takes four bytes in UTF-8 and a surrogate pair in UTF-16. The input's last \n is
    // missing from the expected text because it ends the line and starts no new one.
    QTest::newRow("a character code page 932 lacks")
        << QString::fromUcs4(U"caf\u00E9 \U0001F600 \u2603\n").toUtf8()
        << QString::fromUcs4(U"caf\u00E9 \U0001F600 \u2603") << text_encoding::utf8;
}

void tst_html5_page::every_encoding_becomes_utf8() {
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QFETCH(text_encoding, encoding);
    page_options options = html5_options();
    page_report report;
    const QByteArray page = page_of(input, options, &report);
    QCOMPARE(body_of(page), marked(text));
    // A right body is not enough: the report must also name the encoding that was recognised,
    // which for the rows without a mark comes from the bytes.
    QCOMPARE(report.encoding, encoding);
    QVERIFY(!report.unreadable_part);
    QVERIFY(!page.contains("&#"));  // every character as itself
}

// Every two-byte character of the code page, a line for each lead byte, as the code page's
// table reads it, one character at a time: the page's own fast table must give the same bytes,
// the user-defined rows (private use) becoming U+FFFD.
void tst_html5_page::every_code_page_932_character() {
    // Indexed by both bytes together: lead 87 and trail 40 give entry 8740, which is ①. An entry
    // of 0 means that the code has no character.
    const std::uint16_t* const chars = cp932_char_table();
    QByteArray input, expected;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        // The range also covers the single-byte half-width katakana between the two groups of lead
        // bytes; those start no pair and are passed over.
        if (!is_cp932_lead_byte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char16_t c = chars[lead << 8 | trail];
            if (c == 0) continue;
            input += char(lead);
            input += char(trail);
            expected += encode_utf8_html(QString(QChar(c)));
        }
        // The line is ended even if a lead byte had no characters at all; input and expected stay
        // in step because an empty line still gives a <br>.
        input += "\r\n";
        expected += "<br>\r\n";
    }
    page_report report;
    const QByteArray body = body_of(page_of(input, html5_options(), &report));
    QCOMPARE(body, expected);
    QVERIFY(report.unreadable_part);  // the user-defined rows
}

void tst_html5_page::unreadable_and_forbidden_become_replacement_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");
    // True both for bytes that can't be decoded and for characters that decode well but may not
    // stand in a page. The report does not tell the two apart.
    QTest::addColumn<bool>("unreadable");
    // 85 9F is formed like a pair, so one U+FFFD stands for both bytes. With an ASCII second byte,
    // as in the next two rows, just the lead byte is replaced and the second survives.
    QTest::newRow("code page 932, a code it leaves empty")
        << QByteArray("\x82\xA0\x85\x9F\x82\xA2") << QStringLiteral("あ\uFFFDい") << true;
    QTest::newRow("code page 932, a lead byte before @")  // @ is read again, on its own
        << QByteArray("\x82\xA0\x85\x40\x82\xA2") << QStringLiteral("あ\uFFFD@い") << true;
    QTest::newRow("code page 932, a lead byte before ASCII")
        << QByteArray("\x82\xA0\x82 x") << QStringLiteral("あ\uFFFD x") << true;
    // No further byte comes to complete the 82, so the replacement can't be written until the text
    // is known to have ended.
    QTest::newRow("code page 932, ending in a lead byte")
        << QByteArray("\x82\xA0\x82\xA2\x82") << QStringLiteral("あい\uFFFD") << true;
    // The literal is split before b because a hex escape takes in all the hex digits that follow:
    // \xFFb would be one escape.
    QTest::newRow("utf-8 with mark, a stray byte") << bom8 +
                                                          "a\xFF"
                                                          "b"
                                                   << QStringLiteral("a\uFFFDb") << true;
    // E3 81 is the start of a three-byte character. The two bytes together give a single U+FFFD,
    // not one for each byte.
    QTest::newRow("utf-8 with mark, cut at the end")
        << bom8 + "a\xE3\x81" << QStringLiteral("a\uFFFD") << true;
    // The length 8 is given because the zero bytes would otherwise end the array early. The units
    // are the mark, 0061, D800 and 0062: the high surrogate has no partner, and the b after it
    // must not be swallowed.
    QTest::newRow("utf-16, a lone surrogate") << QByteArray(
                                                     "\xFF\xFE"
                                                     "a\0\0\xD8"
                                                     "b\0",
                                                     8)
                                              << QStringLiteral("a\uFFFDb") << true;
    // 1A does not end the text; like 01, 7F and 80 it becomes one U+FFFD, so four bytes give four
    // replacements.
    QTest::newRow("controls a page may not hold")
        << QByteArray("\x82\xA0\x1A\x01\x7F\x80") << QStringLiteral("あ\uFFFD\uFFFD\uFFFD\uFFFD")
        << true;
    // Well-formed UTF-8 for U+0085, U+FDD0, U+FDEF, U+FFFE and U+1FFFF, in this order. Each
    // becomes one U+FFFD whatever its length in bytes.
    QTest::newRow("utf-8 C1 control and noncharacters")
        << bom8 +
               "a\xC2\x85\xEF\xB7\x90\xEF\xB7\xAF\xEF\xBF\xBE\xF0\x9F\xBF\xBF"
               "b"
        << QStringLiteral("a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb") << true;
    QTest::newRow("form feed") << QByteArray("a\fb\x82\xA0") << QStringLiteral("a\uFFFDbあ")
                               << true;
    QTest::newRow("tab stays") << QByteArray("a\tb\r\n\x82\xA0") << QStringLiteral("a\tb\nあ")
                               << false;
    // F0 40 is one user-defined character and A0 a byte on its own, hence two replacements for
    // three bytes.
    QTest::newRow("private use, also code page 932's user-defined rows")
        << QByteArray("\x82\xA0\xF0\x40\xA0") << QStringLiteral("あ\uFFFD\uFFFD") << true;
    // Just the mark at the very start is dropped. The same three bytes later on are a character of
    // the text and do not count as unreadable.
    QTest::newRow("U+FEFF inside the text stays")
        << bom8 + "a\xEF\xBB\xBF" << QStringLiteral("a\uFEFF") << false;
}

void tst_html5_page::unreadable_and_forbidden_become_replacement() {
    QFETCH(QByteArray, input);
    QFETCH(QString, text);
    QFETCH(bool, unreadable);
    page_options options = html5_options();
    page_report report;
    QCOMPARE(body_of(page_of(input, options, &report)), marked(text));
    QCOMPARE(report.unreadable_part, unreadable);
}

void tst_html5_page::title_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<page_title>("title");
    QTest::addColumn<bool>("as_text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("first line, utf-8")
        << QStringLiteral("メモ\r\n本文").toUtf8() << page_title::first_line(false) << false
        << QStringLiteral("メモ").toUtf8();
    QTest::newRow("first line, code page 932")
        << QByteArray("\x83\x81\x83\x82\r\nx") << page_title::first_line(false) << false
        << QStringLiteral("メモ").toUtf8();
    // Both kinds of space go from the two ends, while the space between the characters stays.
    QTest::newRow("trimmed, ideographic and ASCII spaces")
        << QStringLiteral("\u3000 メ モ \u3000\r\n").toUtf8() << page_title::first_line(true)
        << false << QStringLiteral("メ モ").toUtf8();
    // 81 40 is the ideographic space in code page 932, so trimming has to work on characters: its
    // second byte alone would be an @.
    QTest::newRow("trimmed, code page 932")
        << QByteArray("\x81\x40 \x83\x81\x83\x82 \x81\x40\r\n") << page_title::first_line(true)
        << false << QStringLiteral("メモ").toUtf8();
    // A typed title is given as UTF-8 bytes and comes out the same, whatever the input file's
    // encoding.
    QTest::newRow("typed, as given")
        << QByteArray("x") << page_title("\xE9\xA1\x8C") << false << QByteArray("\xE9\xA1\x8C");
    QTest::newRow("markup as text") << QByteArray("a<b>&c\r\n") << page_title::first_line(false)
                                    << true << QByteArray("a&lt;b&gt;&amp;c");
    // A page must have a title with something in it.
    QTest::newRow("empty first line gives the file's name")
        << QByteArray("\r\nbody") << page_title::first_line(false) << false << QByteArray("in.txt");
    // Trimming is off here, and still a title of nothing but spaces and tabs counts as blank.
    QTest::newRow("spaces only give the file's name")
        << QByteArray(" \t \r\nbody") << page_title::first_line(false) << false
        << QByteArray("in.txt");
    QTest::newRow("blank trimmed line gives the file's name")
        << QByteArray("  \x81\x40\r\nbody") << page_title::first_line(true) << false
        << QByteArray("in.txt");
    QTest::newRow("empty typed title gives the file's name")
        << QByteArray("x") << page_title("") << false << QByteArray("in.txt");
}

void tst_html5_page::title() {
    QFETCH(QByteArray, input);
    QFETCH(page_title, title);
    QFETCH(bool, as_text);
    QFETCH(QByteArray, expected);
    // The body plays no part here, so the page is preformatted; body_of would not fit it. as_text
    // decides whether < > & in the title are escaped.
    page_options options = html5_options(
        break_kind::preformatted, as_text ? markup_handling::as_text : markup_handling::as_markup);
    options.title = title;
    QCOMPARE(title_of(page_of(input, options)), expected);
}

void tst_html5_page::a_utf8_text_taken_on_trust_that_is_not_starts_again() {
    // ASCII for longer than the look at the start, then code page 932.
    const QByteArray input = QByteArray("abc\r\n").repeated(60000) + "\x83\x81\x83\x82";
    page_options options = html5_options();
    page_report report;
    const QByteArray page = page_of(input, options, &report);
    // The first 300,000 bytes are ASCII and fit both encodings. The 83 after them can't start a
    // UTF-8 character, so the text has to be read again as code page 932.
    QCOMPARE(report.encoding, text_encoding::cp932);
    QVERIFY(body_of(page).endsWith(QStringLiteral("メモ<br>\r\n").toUtf8()));
    // The exact count shows that starting again neither lost the lines already written nor wrote
    // them twice.
    QCOMPARE(body_of(page).count("abc<br>\r\n"), 60000);

    // The same length of ASCII, then two-byte UTF-8 and a character cut at the end: that
    // character alone would not make the text UTF-8, the two-byte one before it does.
    const QByteArray cut = QByteArray("abc\r\n").repeated(60000) + "caf\xC3\xA9\xE3\x81";
    const QByteArray utf8_page = page_of(cut, options, &report);
    QCOMPARE(report.encoding, text_encoding::utf8);
    QVERIFY(report.unreadable_part);
    // EF BF BD is U+FFFD: one for the two bytes of the unfinished character, after the é that was
    // read whole.
    QVERIFY(body_of(utf8_page).endsWith("caf\xC3\xA9\xEF\xBF\xBD<br>\r\n"));
}

void tst_html5_page::split_anywhere_gives_the_same_bytes_data() {
    QTest::addColumn<text_encoding>("encoding");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("utf8");
    // Characters of one, two, three and four bytes, with both CR LF and a lone LF. The transcoder
    // leaves line breaks alone, so the UTF-8 row expects its own input back.
    const QString sample = QString::fromUcs4(U"aé\r\nあ\U0001F600\n～&<");
    QTest::newRow("utf-8") << text_encoding::utf8 << sample.toUtf8() << sample.toUtf8();
    // Ends in a lead byte, so a U+FFFD has to come from finish, wherever the cut was.
    QTest::newRow("code page 932")
        << text_encoding::cp932 << QByteArray("a\x83\x81\r\n\x87\x40\xB6x\x82")
        << QStringLiteral("aメ\r\n①ｶx\uFFFD").toUtf8();
    // 8F B0 A1 is a three-byte character, so a cut can leave one or two bytes of it waiting for
    // the next piece.
    QTest::newRow("euc-jp") << text_encoding::eucjp << QByteArray("\xA4\xA2\x8E\xB6\x8F\xB0\xA1z")
                            << QStringLiteral("あｶ丂z").toUtf8();
    // No mark is needed, as the encoding is handed over directly. Cuts fall inside code units and
    // between the two halves of the surrogate pair.
    QTest::newRow("utf-16 le") << text_encoding::utf16le << utf16(sample, false) << sample.toUtf8();
}

void tst_html5_page::split_anywhere_gives_the_same_bytes() {
    QFETCH(text_encoding, encoding);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, utf8);
    // The cuts at 0 and at text.size() are included, so one of the two pieces is empty and must
    // change nothing.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        // A transcoder carries unfinished bytes from one feed to the next, so each cut needs a
        // fresh one. Both feeds and finish append to the same out, and finish must come last to
        // settle what is still waiting.
        transcoder t(encoding, false, page_charset::utf8);
        QByteArray out;
        QVERIFY(t.feed(QByteArrayView(text).first(cut), out));
        QVERIFY(t.feed(QByteArrayView(text).sliced(cut), out));
        QVERIFY(t.finish(out));
        QVERIFY2(out == utf8, qPrintable(QString("cut at %1: %2").arg(cut).arg(out.toHex(' '))));
    }
}

void tst_html5_page::slices_give_the_same_bytes_data() {
    QTest::addColumn<text_encoding>("encoding");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("utf-8") << text_encoding::utf8
                           << QStringLiteral("日本語の文、ｶﾅ & <b>①</b>\r\n").toUtf8();
    QTest::newRow("code page 932")
        << text_encoding::cp932
        << encode_cp932_html(QStringLiteral("日本語の文、ｶﾅ & <b>①</b>\r\n"));
    // Here @ is read again after the replacement, so a slice border near 85 40 must lead to the
    // same reading as no border. The line is 7 bytes long, which gives 449,389 repeats and a text
    // of 3,145,724 bytes.
    QTest::newRow("code page 932, a bad pair")
        << text_encoding::cp932 << QByteArray("\x82\xA0\x85\x40x\r\n");
}

void tst_html5_page::slices_give_the_same_bytes() {
    QFETCH(text_encoding, encoding);
    QFETCH(QByteArray, line);
    // Large enough to be cut into slices; a line that does not start at a slice's start.
    const QByteArray text = "x" + line.repeated(3 * (1 << 20) / line.size());
    // Both ways of treating markup are run, since escaping changes how long a slice's output is.
    // The reference is fed 1000 bytes at a time, which also cuts through characters.
    for (bool as_text : {false, true}) {
        transcoder whole(encoding, as_text, page_charset::utf8);
        QByteArray expected;
        for (qsizetype at = 0; at < text.size(); at += 1000)
            QVERIFY(whole.feed(
                QByteArrayView(text).sliced(at, std::min<qsizetype>(1000, text.size() - at)),
                expected));
        QVERIFY(whole.finish(expected));
        transcoder sliced(encoding, as_text, page_charset::utf8);
        // Each slice writes to an array of its own, so the order of the text is kept by joining
        // them by index, not by which worker is done first.
        std::vector<QByteArray> outs(8);
        worker_set workers;
        QVERIFY(sliced.feed_in_slices(text, outs, workers));
        QByteArray joined;
        for (const QByteArray& out : outs)
            joined += out;
        // Without this the test would also pass if the whole text had gone into outs[0].
        QVERIFY(outs[1].size() > 0);  // it was sliced
        // Goes after the join because what finish writes belongs behind the last slice.
        QVERIFY(sliced.finish(joined));
        // The sizes are compared first for a readable failure; the contents, megabytes long, are
        // then checked without being printed.
        QCOMPARE(joined.size(), expected.size());
        QVERIFY(joined == expected);
        // The replacements found in separate slices must add up to the count of the unsliced run.
        QCOMPARE(sliced.replaced(), whole.replaced());
    }
}

// No widgets are used, so a plain core application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_html5_page)
#include "tst_html5_page.moc"
