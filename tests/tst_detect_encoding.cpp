// Which encoding a text is taken for: each signal, and the texts that look like another.
#include "core/text/detect_encoding.h"
#include "text_bytes.h"

#include <QString>
#include <QtTest>

using namespace norvale;

// Makes the enum known to Qt's meta-type system, through which addColumn and QFETCH carry it. The
// macro belongs outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(norvale::text_encoding)

class tst_detect_encoding : public QObject {
    Q_OBJECT

private slots:
    void texts_are_taken_for_their_encoding_data();
    void texts_are_taken_for_their_encoding();
    void readings_nothing_tells_apart_are_guesses_data();
    void readings_nothing_tells_apart_are_guesses();
    void files_that_are_no_texts_data();
    void files_that_are_no_texts();
};

void tst_detect_encoding::texts_are_taken_for_their_encoding_data() {
    QTest::addColumn<QByteArray>("text");
    // Tells choose_encoding whether the bytes are the complete text or just its beginning.
    QTest::addColumn<bool>("whole");
    QTest::addColumn<text_encoding>("encoding");
    const auto utf8 = text_encoding::utf8, cp932 = text_encoding::cp932, euc = text_encoding::eucjp,
               jis = text_encoding::iso2022jp;
    // Kana and kanji with two CRLF breaks, reused below in UTF-16 of both orders and in UTF-8. In
    // UTF-16 the breaks supply zero bytes, a signal that the rows without ascii lack.
    const QString japanese = QStringLiteral("日本語のテキストです。\r\n二行目\r\n");

    QTest::newRow("utf-8 mark") << QByteArray(
                                       "\xEF\xBB\xBF"
                                       "abc")
                                << true << utf8;
    // The length counts the final zero byte; without it the array would end after a, with 3 bytes.
    // The literals are split so that a hex escape does not swallow the letter behind it.
    QTest::newRow("utf-16le mark") << QByteArray(
                                          "\xFF\xFE"
                                          "a\0",
                                          4)
                                   << true << text_encoding::utf16le;
    QTest::newRow("utf-16be mark")
        << QByteArray("\xFE\xFF\0a", 4) << true << text_encoding::utf16be;

    // The second argument of utf16 picks the byte order: false for little endian, true for big
    // endian.
    QTest::newRow("utf-16le, japanese lines")
        << utf16(japanese, false) << true << text_encoding::utf16le;
    QTest::newRow("utf-16be, japanese lines")
        << utf16(japanese, true) << true << text_encoding::utf16be;
    // Zero bytes fall on both sides here. The seven ascii characters put theirs at odd offsets,
    // but U+3000 is 00 30 in this order and puts two at even offsets, so the larger group has to
    // decide.
    QTest::newRow("utf-16le, ideographic spaces, no break")
        << utf16(QStringLiteral("a\u3000b\u3000c d e"), false) << true << text_encoding::utf16le;
    // No mark and no zero byte: 日 is E5 65 and の is 6E 30. What remains as evidence is that the
    // pairs form plausible Japanese, with 30 as the high byte of the kana.
    QTest::newRow("utf-16le, kana and kanji, no ascii")
        << utf16(QStringLiteral("日本語のテキストです。"), false) << true << text_encoding::utf16le;
    QTest::newRow("utf-16be, kana and kanji, no ascii")
        << utf16(QStringLiteral("日本語のテキストです。"), true) << true << text_encoding::utf16be;
    QTest::newRow("utf-16le, two kanji and one kana, 日本の")
        << utf16(QStringLiteral("日本の"), false) << true << text_encoding::utf16le;
    // Many of these bytes look like ascii, ひ being 72 30. But ら is 89 30, and 30 is below the
    // trail byte range of code page 932, so that reading breaks.
    QTest::newRow("utf-16le, hiragana alone are ascii bytes")
        << utf16(QStringLiteral("ひらがなだけ"), false) << true << text_encoding::utf16le;
    QTest::newRow("utf-16be, kanji alone")
        << utf16(QStringLiteral("日本国憲法"), true) << true << text_encoding::utf16be;
    // Also well-formed UTF-8: E1 90 B6 is U+1436, followed by [. The UTF-16 reading is 90E1 5BB6,
    // two kanji.
    QTest::newRow("utf-16le, kanji whose utf-8 reading has nothing code page 932 has, 郡家")
        << QByteArray("\xE1\x90\xB6\x5B") << true << text_encoding::utf16le;
    // F5 starts no UTF-8 character, and 67 cannot be a second byte in EUC-JP. Code page 932 offers
    // just a user-defined character, which must lose to a real kanji.
    QTest::newRow("utf-16le, a lone kanji nothing else reads, 柵")
        << QByteArray("\xF5\x67") << true << text_encoding::utf16le;
    // The zeros are low bytes here: 一 is 00 4E and the space 00 30, at offsets 2 and 6. Ascii text
    // would have zeros at even offsets in the other byte order, so zero positions alone would give
    // the wrong answer.
    QTest::newRow("utf-16le, 一 and ideographic space give the only zeros")
        << utf16(QStringLiteral("第一章\u3000はじめに"), false) << true << text_encoding::utf16le;
    QTest::newRow("utf-16be, 一 and ideographic space give the only zeros")
        << utf16(QStringLiteral("第一章\u3000はじめに"), true) << true << text_encoding::utf16be;
    // Two ascii letters also form a UTF-16 unit: ok is U+6B6F in little endian, a kanji. Likewise
    // 00 in the next row is U+3030, which lies among the CJK punctuation.
    QTest::newRow("ascii text is no utf-16") << QByteArray("ok") << true << cp932;
    QTest::newRow("ascii digits are no utf-16 punctuation")
        << QByteArray("00000000") << true << cp932;
    QTest::newRow("code page 932 hiragana are no utf-16be kanji, あかさ")
        << QByteArray("\x82\xA0\x82\xA9\x82\xB3") << true << cp932;
    // The first two bytes are the UTF-16LE mark as well, so the four-byte mark has to be tried
    // before the two-byte one.
    QTest::newRow("utf-32le mark")
        << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << true << text_encoding::utf32le;
    QTest::newRow("utf-32be mark")
        << QByteArray("\0\0\xFE\xFF\0\0\0a", 8) << true << text_encoding::utf32be;
    QTest::newRow("utf-32le without a mark")
        << QByteArray("a\0\0\0\x42\x30\0\0\n\0\0\0", 12) << true << text_encoding::utf32le;
    QTest::newRow("utf-32be without a mark")
        << QByteArray("\0\0\0a\0\0\x30\x42\0\0\0\n", 12) << true << text_encoding::utf32be;
    // As UTF-32LE this would be a, b and a nul character. The row expects neither that nor UTF-16,
    // but the code page.
    QTest::newRow("utf-16le with nul characters is no utf-32")
        << QByteArray("a\0\0\0b\0\0\0\0\0\0\0", 12) << true << text_encoding::cp932;
    // Five bytes cannot be UTF-16, whose units take two bytes, so the zero is treated as a stray
    // byte.
    QTest::newRow("nul byte in a text of odd length") << QByteArray("a\0b\r\n", 5) << true << cp932;

    // ESC $ B switches to two-byte characters, where $" is あ and $$ is い, and ESC ( B returns to
    // ascii. A bare escape byte is not enough, as the row with terminal colours shows.
    QTest::newRow("iso-2022-jp") << QByteArray("\x1B$B$\"$$\x1B(B\r\n") << true << jis;
    QTest::newRow("iso-2022-jp, katakana set only") << QByteArray("\x1B(I1\x1B(B") << true << jis;
    QTest::newRow("terminal colours are no iso-2022-jp")
        << QByteArray("\x1B[31mred\x1B[0m") << true << cp932;
    // ISO-2022-JP is a seven-bit encoding, so the bytes 82 A0 rule it out in spite of the valid
    // escape sequence.
    QTest::newRow("escape in an 8-bit text") << QByteArray("\x1B$B\x82\xA0") << true << cp932;

    QTest::newRow("utf-8, japanese lines") << japanese.toUtf8() << true << utf8;
    QTest::newRow("euc-jp, japanese lines")
        << QByteArray(
               "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA4\xC7"
               "\xA4\xB9\xA1\xA3\r\n\xC6\xF3\xB9\xD4\xCC\xDC\r\n")
        << true << euc;
    QTest::newRow("euc-jp hiragana") << QByteArray("\xA4\xA2\xA4\xA4") << true << euc;
    // C7 AF has three readings: 年 in EUC-JP, ǯ (U+01EF) in UTF-8, and two half-width katakana in
    // code page 932. The digits in front tip it towards the year.
    QTest::newRow("euc-jp year after digits, 2014年") << QByteArray("2014\xC7\xAF") << true << euc;
    QTest::newRow("euc-jp year after a number and a space, 1970 年, not ǯ")
        << QByteArray("1970 \xC7\xAF") << true << euc;
    QTest::newRow("half-width katakana word with ｨ, ｵﾌｨｽ, not euc-jp 橘┰")
        << QByteArray("\xB5\xCC\xA8\xBD") << true << cp932;
    // As half-width katakana this is ｰﾜｿ｢: it opens with a length mark, which needs a kana before
    // it, and ends in an opening bracket.
    QTest::newRow("euc-jp kanji as ill-formed katakana, 移植")
        << QByteArray("\xB0\xDC\xBF\xA2") << true << euc;
    QTest::newRow("euc-jp kanji as katakana beside kanji, # 合計")
        << QByteArray("# \xB9\xE7\xB7\xD7") << true << euc;
    // 80 fits no EUC-JP character, but one bad byte must not outweigh the four hiragana around it.
    QTest::newRow("euc-jp with a stray byte")
        << QByteArray("\xA4\xA2\x80\xA4\xA4\xA4\xA6\xA4\xA8") << true << euc;
    QTest::newRow("euc-jp kanji of everyday use, 名前, not the katakana ﾌｾﾁｰ")
        << QByteArray("\xCC\xBE\xC1\xB0") << true << euc;
    QTest::newRow("euc-jp heading of kanji, .SH \"形式\"")
        << QByteArray(".SH \"\xB7\xC1\xBC\xB0\"\n") << true << euc;
    // In EUC-JP 8E introduces one half-width katakana, so 12 bytes are six characters. In code
    // page 932 8E is a lead byte, and the same pairs are six kanji.
    QTest::newRow("euc-jp half-width katakana, ﾌﾞﾚｰｶｰ")
        << QByteArray("\x8E\xCC\x8E\xDE\x8E\xDA\x8E\xB0\x8E\xB6\x8E\xB0") << true << euc;
    QTest::newRow("euc-jp jis x 0212 kanji in a line, 鄧小平")
        << QByteArray("\x8F\xE2\xC7\xBE\xAE\xCA\xBF\n") << true << euc;
    QTest::newRow("euc-jp as windows writes it, ①と髙")
        << QByteArray("\xAD\xA1\xA4\xC8\xFC\xE2") << true << euc;
    QTest::newRow("ambiguous: one kanji 委 in euc-jp is the katakana ｰﾑ")
        << QByteArray("\xB0\xD1") << true << cp932;
    // The same 8E pattern with just two pairs goes to code page 932. The second table marks the
    // boundary: two pairs stay with the code page, three go to EUC-JP.
    QTest::newRow("code page 932 kanji of one row, 自社, not euc-jp katakana ｩﾐ")
        << QByteArray("\x8E\xA9\x8E\xD0") << true << cp932;
    QTest::newRow("half-width katakana word ﾃﾞｰﾀ, rare kanji 筑粟 in euc-jp")
        << QByteArray("\xC3\xDE\xB0\xC0") << true << cp932;
    // EUC-JP needs these bytes in pairs, and five leave one over.
    QTest::newRow("half-width katakana of odd length are no euc-jp, ｵｲｽﾀｰ")
        << QByteArray("\xB5\xB2\xBD\xC0\xB0") << true << cp932;
    QTest::newRow("katakana word with marks, ｲﾝｽﾄｰﾙ, not 課縦為")
        << QByteArray("\xB2\xDD\xBD\xC4\xB0\xD9") << true << cp932;
    QTest::newRow("katakana word with marks, ﾍｯﾀﾞﾁｪｲﾝ, not 湧折選課")
        << QByteArray("\xCD\xAF\xC0\xDE\xC1\xAA\xB2\xDD") << true << cp932;
    QTest::newRow("katakana word with ｨ after ﾃ, ｰ and two rare kanji, ﾃｨｰﾄ, not 竪按")
        << QByteArray("\xC3\xA8\xB0\xC4") << true << cp932;
    QTest::newRow("katakana word, kanji of level 2 and none of school, ｱﾌﾘｶ, not 洩惷")
        << QByteArray("\xB1\xCC\xD8\xB6") << true << cp932;
    // In EUC-JP the level 2 kanji start at first byte D0, so D9 D1 is a rare one. The common 石
    // beside it is enough to win, whereas 洩惷 above has no such partner.
    QTest::newRow("euc-jp kanji of level 2 beside one of school, 挾石, not ﾙﾑﾀﾐ")
        << QByteArray("\xD9\xD1\xC0\xD0") << true << euc;
    QTest::newRow("katakana word with ｰ after a small kana, ﾌｪｰｽ, not 蜜綾")
        << QByteArray("\xCC\xAA\xB0\xBD") << true << cp932;
    QTest::newRow("katakana word with marks, ｼｯﾀﾝ, not 鹿摂")
        << QByteArray("\xBC\xAF\xC0\xDD") << true << cp932;
    // Both this reading and ｼｯﾀﾝ above have ｯ in second place, yet the answers differ. Here the
    // EUC-JP side consists of kanji that children learn first, and that outweighs the marks.
    QTest::newRow("euc-jp kanji of primary school, 起動, not ｵｯﾆｰ")
        << QByteArray("\xB5\xAF\xC6\xB0") << true << euc;
    QTest::newRow("euc-jp kanji, katakana without marks, 篠窪, not ｼﾄｷｦ")
        << QByteArray("\xBC\xC4\xB7\xA6") << true << euc;
    QTest::newRow("euc-jp lone kanji, 弛, not ﾃﾐ") << QByteArray("\xC3\xD0") << true << euc;
    QTest::newRow("euc-jp kanji, one mark and one rare kanji, 庄屋, not ｾｱｲｰ")
        << QByteArray("\xBE\xB1\xB2\xB0") << true << euc;
    // Two marks, ｰ and ｨ, among eight katakana are too thin a sign of a real word. ﾃﾞｰﾀ has two
    // among four and is kept as katakana.
    QTest::newRow("euc-jp kanji, two marks in eight, 碓 富津岬, not ｱｰ ﾉﾙﾄﾅﾌｨ")
        << QByteArray("\xB1\xB0 \xC9\xD9\xC4\xC5\xCC\xA8") << true << euc;
    QTest::newRow("euc-jp kanji read as ｰ twice, 牡丹杏")
        << QByteArray("\xB2\xB4\xC3\xB0\xB0\xC9") << true << euc;
    QTest::newRow("euc-jp kanji read as katakana ending in ｢, 硯箱")
        << QByteArray("\xB8\xA7\xC8\xA2") << true << euc;
    // The first three bytes are those of ﾃﾞｰﾀ. Changing the last from C0 to A2 ends the word in an
    // opening bracket, and that flips the answer to EUC-JP.
    QTest::newRow("euc-jp kanji read as a word with marks ending in ｢, 筑唖, not ﾃﾞｰ｢")
        << QByteArray("\xC3\xDE\xB0\xA2") << true << euc;
    QTest::newRow("euc-jp kana read as katakana starting with ､, の掟")
        << QByteArray("\xA4\xCE\xD9\xDD") << true << euc;
    // Code page 932 would read a mixture: E5 DE as one rare kanji between single katakana.
    QTest::newRow("euc-jp kanji beside kanji of level 2 in code page 932, 上渕名")
        << QByteArray("\xBE\xE5\xDE\xBC\xCC\xBE") << true << euc;
    // F2 DB falls in the user-defined area in code page 932, which counts against that reading.
    QTest::newRow("euc-jp kanji, code page 932's user-defined area, 白栲")
        << QByteArray("\xC7\xF2\xDB\xDE") << true << euc;
    QTest::newRow("euc-jp lone kanji, also utf-8 ƪ beyond latin-1, 鐙")
        << QByteArray("\xC6\xAA") << true << euc;

    QTest::newRow("code page 932 sentence")
        << QByteArray("\x82\xA0\x82\xA2\x81\x42") << true << cp932;
    QTest::newRow("half-width katakana word ﾃﾞｰﾀ")
        << QByteArray("\xC3\xDE\xB0\xC0") << true << cp932;
    QTest::newRow("half-width katakana valid as utf-8, ﾃｽ")
        << QByteArray("\xC3\xBD") << true << cp932;
    // C4 could begin a second UTF-8 character cut off by the end, so UTF-8 is not excluded by the
    // odd byte. The three katakana still win.
    QTest::newRow("half-width katakana like a cut utf-8 character, ﾃｽﾄ")
        << QByteArray("\xC3\xBD\xC4") << true << cp932;
    QTest::newRow("half-width katakana valid as utf-8 thaana, DE BD")
        << QByteArray("\xDE\xBD") << true << cp932;
    QTest::newRow("code page 932 with a stray byte")
        << QByteArray("\x82\xA0\x82\x20\x82\xA2") << true << cp932;

    QTest::newRow("utf-8 latin letters, café") << QByteArray("caf\xC3\xA9") << true << utf8;
    QTest::newRow("utf-8 symbol after a code, B7 ·") << QByteArray("B7 \xC2\xB7") << true << utf8;
    QTest::newRow("utf-8 cyrillic word") << QString("Привет").toUtf8() << true << utf8;
    // A0 decodes to the private use character U+F8F0 in code page 932, and it is no valid second
    // byte in EUC-JP either.
    QTest::newRow("utf-8 with a private-use byte in code page 932, Š")
        << QByteArray("\xC5\xA0") << true << utf8;
    // One complete character, あ, comes before the cut one, so the broken end is tolerated. Compare
    // the last row, where the cut character stands alone.
    QTest::newRow("utf-8 cut in its last character")
        << QByteArray("\xE3\x81\x82\xE3\x81") << true << utf8;
    QTest::newRow("utf-8 with one stray byte")
        << (japanese.toUtf8() + "\xFF" + japanese.toUtf8()) << true << utf8;
    // The same kind of bytes as in café, but with no Latin letters around them to support UTF-8.
    QTest::newRow("ambiguous: è alone is the katakana ﾃｨ")
        << QByteArray("\xC3\xA8") << true << cp932;
    QTest::newRow("utf-8 armenian letter after a code, C0 Ը")
        << QByteArray("C0 \xD4\xB8") << true << utf8;
    QTest::newRow("utf-8 arabic letter before its name, ذ ARABIC")
        << QByteArray("\xD8\xB0 ARABIC") << true << utf8;

    QTest::newRow("ascii, whole") << QByteArray("abc") << true << cp932;
    // When more bytes may follow, pure ascii settles nothing, so the answer stays open. For a
    // complete text it is the code page.
    QTest::newRow("ascii start of a longer text")
        << QByteArray("abc") << false << text_encoding::unknown;
    // E3 81 is incomplete in UTF-8 but a full double-byte code in code page 932.
    QTest::newRow("cut character alone after ascii") << QByteArray("abc\xE3\x81") << true << cp932;
}

void tst_detect_encoding::texts_are_taken_for_their_encoding() {
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    QFETCH(text_encoding, encoding);
    QCOMPARE(choose_encoding(text, whole).encoding, encoding);
}

void tst_detect_encoding::readings_nothing_tells_apart_are_guesses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<text_encoding>("encoding");
    // True when another encoding reads the bytes about as well. It qualifies the answer and does
    // not change it: several rows repeat bytes from the first table with the same encoding.
    QTest::addColumn<bool>("guessed");
    const auto cp932 = text_encoding::cp932, euc = text_encoding::eucjp;
    QTest::newRow("euc-jp kanji of everyday use, 名前 or ﾌｾﾁｰ")
        << QByteArray("\xCC\xBE\xC1\xB0") << euc << true;
    QTest::newRow("half-width katakana word ﾃﾞｰﾀ or 筑粟")
        << QByteArray("\xC3\xDE\xB0\xC0") << cp932 << true;
    QTest::newRow("one kanji 委 or ｰﾑ") << QByteArray("\xB0\xD1") << cp932 << true;
    QTest::newRow("è or ﾃｨ") << QByteArray("\xC3\xA8") << cp932 << true;
    // The four bytes are 16 4E 4B 61, below 80 throughout, so nothing but the control byte 16
    // speaks against ascii.
    QTest::newRow("utf-16le kanji whose bytes are ascii, 世態")
        << QByteArray("\x16\x4E\x4B\x61") << cp932 << true;
    QTest::newRow("euc-jp half-width katakana without a mark, ﾀﾈ, or 実 and a kanji")
        << QByteArray("\x8E\xC0\x8E\xC8") << cp932 << true;
    QTest::newRow("ascii with a line break") << QByteArray("ok\n") << cp932 << false;
    // Three pairs reach EUC-JP, but only as a guess. In the next row the voicing mark DE after ｹ
    // makes a believable word and removes the doubt.
    QTest::newRow("euc-jp half-width katakana, three without a mark, ｻﾖﾘ, or 悉蛇借")
        << QByteArray("\x8E\xBB\x8E\xD6\x8E\xD8") << euc << true;
    QTest::newRow("euc-jp half-width katakana, three with a mark, ｹﾞﾑ")
        << QByteArray("\x8E\xB9\x8E\xDE\x8E\xD1") << euc << false;
    // Little endian gives 4E00 576A 7530, big endian gives 004E 6A57 3075. With both orders
    // equally good, little endian is taken.
    QTest::newRow("utf-16le with nul bytes, both orders as good, 一坪田 or N, 橗 and ふ")
        << QByteArray("\x00\x4E\x6A\x57\x30\x75", 6) << text_encoding::utf16le << true;
    // These bytes are below 80 too, but 7F is a control character that ordinary ascii text does
    // not contain. The row 上あ lacks it and reads as a line break and NB0, so there the code page
    // wins.
    QTest::newRow("utf-16le kana and kanji with a 0A byte and DEL, 縮み上が")
        << QByteArray("\x2E\x7E\x7F\x30\x0A\x4E\x4C\x30") << text_encoding::utf16le << true;
    QTest::newRow("utf-16le kana and kanji with a 0A byte and DEL, み上")
        << QByteArray("\x7F\x30\x0A\x4E") << text_encoding::utf16le << true;
    QTest::newRow("utf-16le kana and kanji with a 0A byte, 上あ, or ascii")
        << QByteArray("\x0A\x4E\x42\x30") << cp932 << true;
    QTest::newRow("utf-16le kanji without ascii, 郡家, or utf-8 ᐶ[")
        << QByteArray("\xE1\x90\xB6\x5B") << text_encoding::utf16le << true;
    // C4 96 is Ė in UTF-8 and follows the letter O. In UTF-16LE the six bytes are 4F0A 96C4 5C71,
    // three kanji, so the choice is flagged.
    QTest::newRow("utf-8 letter beside a letter, Ė after O, or utf-16le 伊雄山")
        << QByteArray("\x0A\x4F\xC4\x96\x71\x5C") << text_encoding::utf8 << true;
    QTest::newRow("utf-8 lone letter dž or utf-16le 蛇")
        << QByteArray("\xC7\x86") << text_encoding::utf8 << true;
    QTest::newRow("a lone utf-16le kanji nothing else reads, 柵")
        << QByteArray("\xF5\x67") << text_encoding::utf16le << true;
    QTest::newRow("euc-jp kanji, katakana without marks, 篠窪 or ｼﾄｷｦ")
        << QByteArray("\xBC\xC4\xB7\xA6") << euc << true;
    QTest::newRow("katakana word with marks, ｲﾝｽﾄｰﾙ or 課縦為")
        << QByteArray("\xB2\xDD\xBD\xC4\xB0\xD9") << cp932 << true;
    // A real katakana word, but without marks it gives no sign of being one. EUC-JP is preferred
    // in such cases, as with ｼﾄｷｦ, and the flag records the doubt.
    QTest::newRow("katakana word without marks, ｶﾐｿﾘ, taken for euc-jp 勤陣")
        << QByteArray("\xB6\xD0\xBF\xD8") << euc << true;
    // Letters before the two bytes favour UTF-8, though only as a guess. Digits before them, as in
    // 2014年, favour EUC-JP without doubt.
    QTest::newRow("greek letter beside a word, GNU ή or GNU 流")
        << QByteArray("GNU \xCE\xAE") << text_encoding::utf8 << true;
    QTest::newRow("utf-8 ® alone, or euc-jp 賛") << QByteArray("\xC2\xAE") << euc << true;
    // Two accented letters inside Latin words are enough evidence to drop the flag.
    QTest::newRow("utf-8 word with marks, café")
        << QByteArray("caf\xC3\xA9s and cr\xC3\xA8me") << text_encoding::utf8 << false;
    QTest::newRow("euc-jp hiragana") << QByteArray("\xA4\xA2\xA4\xA4") << euc << false;
    QTest::newRow("euc-jp year after digits, 2014年") << QByteArray("2014\xC7\xAF") << euc << false;
    QTest::newRow("code page 932 sentence")
        << QByteArray("\x82\xA0\x82\xA2\x81\x42") << cp932 << false;
    QTest::newRow("half-width katakana beside kanji")
        << QByteArray("\x8A\xBF\xB1\xB2") << cp932 << false;
}

void tst_detect_encoding::readings_nothing_tells_apart_are_guesses() {
    QFETCH(QByteArray, text);
    QFETCH(text_encoding, encoding);
    QFETCH(bool, guessed);
    const encoding_choice choice = choose_encoding(text, true);
    QCOMPARE(choice.encoding, encoding);
    QCOMPARE(choice.guessed, guessed);
}

void tst_detect_encoding::files_that_are_no_texts_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("no_text");
    // The explicit length keeps the zero bytes in the array. The first four rows contain at least
    // two of them, while the row with a single one still counts as text.
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << true;
    QTest::newRow("gif") << QByteArray("GIF89a\x01\0\x01\0", 10) << true;
    QTest::newRow("xz") << QByteArray(
                               "\xFD"
                               "7zXZ\0\0\x04",
                               8)
                        << true;
    QTest::newRow("two nul bytes") << QByteArray("abc\0def\0", 8) << true;
    // Four control bytes in 34 are about 12 percent. Three of three, further down, pass as text:
    // so few are taken for strays whatever their share.
    QTest::newRow("a tenth control bytes") << QByteArray(
                                                  "\x01\x02\x03\x04"
                                                  "abcdefghijklmnopqrstuvwxyz1234")
                                           << true;
    QTest::newRow("one stray nul byte") << QByteArray("abc\0def", 7) << false;
    QTest::newRow("three stray control bytes") << QByteArray("\x01\x02\x03") << false;
    // Four bells in 164 bytes are about 2 percent, well below a tenth.
    QTest::newRow("a bell in a long line")
        << QByteArray("\x07").append(QByteArray(40, 'a')).repeated(4) << false;
    QTest::newRow("iso-2022-jp escapes and shifts")
        << QByteArray("\x1B$B$\"\x1B(B\x0E1\x0F\x1B$B$$\x1B(B") << false;
    // Seven of the nine bytes are below 20, but tabs, form feeds and line breaks belong to
    // ordinary text and must not be counted.
    QTest::newRow("tabs, form feeds, line breaks") << QByteArray("\ta\fb\r\n\t\t\f") << false;
    // Zip archives also start with the letters PK, so these two alone must not condemn a file.
    QTest::newRow("a text that starts PK") << QByteArray("PKG list\r\n") << false;
    // Half of the ten bytes are zero. They are no sign of binary data once the encoding is known
    // to be UTF-16.
    QTest::newRow("utf-16le") << utf16(QStringLiteral("abc\r\n"), false) << false;
}

void tst_detect_encoding::files_that_are_no_texts() {
    QFETCH(QByteArray, start);
    QFETCH(bool, no_text);
    // The detected encoding is passed on because the meaning of a zero byte depends on it. A wrong
    // answer from choose_encoding can therefore make a row fail here as well.
    QCOMPARE(is_not_text(start, choose_encoding(start, true).encoding), no_text);
}

QTEST_GUILESS_MAIN(tst_detect_encoding)
#include "tst_detect_encoding.moc"
