// Which encoding a text is taken for: each signal, and the texts that look like another.
#include "core/text/detect_encoding.h"
#include "text_bytes.h"

#include <QString>
#include <QtTest>

using namespace norvale;

Q_DECLARE_METATYPE(norvale::text_encoding)

class tst_detect_encoding : public QObject {
    Q_OBJECT

private slots:
    void texts_are_taken_for_their_encoding_data();
    void texts_are_taken_for_their_encoding();
};

void tst_detect_encoding::texts_are_taken_for_their_encoding_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<text_encoding>("encoding");
    const auto utf8 = text_encoding::utf8, cp932 = text_encoding::cp932,
               euc = text_encoding::eucjp, jis = text_encoding::iso2022jp;
    const QString japanese = QStringLiteral("日本語のテキストです。\r\n二行目\r\n");

    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF" "abc") << true << utf8;
    QTest::newRow("utf-16le mark") << QByteArray("\xFF\xFE" "a\0", 4) << true
                                   << text_encoding::utf16le;
    QTest::newRow("utf-16be mark") << QByteArray("\xFE\xFF\0a", 4) << true
                                   << text_encoding::utf16be;

    QTest::newRow("utf-16le, japanese lines") << utf16(japanese, false) << true
                                              << text_encoding::utf16le;
    QTest::newRow("utf-16be, japanese lines") << utf16(japanese, true) << true
                                              << text_encoding::utf16be;
    QTest::newRow("utf-16le, ideographic spaces, no break")
        << utf16(QStringLiteral("a\u3000b\u3000c d e"), false) << true << text_encoding::utf16le;
    QTest::newRow("nul byte in a text of odd length") << QByteArray("a\0b\r\n", 5) << true << cp932;

    QTest::newRow("iso-2022-jp") << QByteArray("\x1B$B$\"$$\x1B(B\r\n") << true << jis;
    QTest::newRow("iso-2022-jp, katakana set only") << QByteArray("\x1B(I1\x1B(B") << true << jis;
    QTest::newRow("terminal colours are no iso-2022-jp")
        << QByteArray("\x1B[31mred\x1B[0m") << true << cp932;
    QTest::newRow("escape in an 8-bit text")
        << QByteArray("\x1B$B\x82\xA0") << true << cp932;

    QTest::newRow("utf-8, japanese lines") << japanese.toUtf8() << true << utf8;
    QTest::newRow("euc-jp, japanese lines")
        << QByteArray(
               "\xC6\xFC\xCB\xDC\xB8\xEC\xA4\xCE\xA5\xC6\xA5\xAD\xA5\xB9\xA5\xC8\xA4\xC7"
               "\xA4\xB9\xA1\xA3\r\n\xC6\xF3\xB9\xD4\xCC\xDC\r\n")
        << true << euc;
    QTest::newRow("euc-jp hiragana") << QByteArray("\xA4\xA2\xA4\xA4") << true << euc;
    QTest::newRow("euc-jp year after digits, 2014年") << QByteArray("2014\xC7\xAF") << true << euc;
    QTest::newRow("euc-jp kanji as ill-formed katakana, 移植")
        << QByteArray("\xB0\xDC\xBF\xA2") << true << euc;
    QTest::newRow("euc-jp kanji as katakana beside kanji, # 合計")
        << QByteArray("# \xB9\xE7\xB7\xD7") << true << euc;
    QTest::newRow("euc-jp with a stray byte") << QByteArray("\xA4\xA2\x80\xA4\xA4\xA4\xA6\xA4\xA8")
                                              << true << euc;
    QTest::newRow("ambiguous: 名前 in euc-jp is the katakana ﾌｾﾁｰ")
        << QByteArray("\xCC\xBE\xC1\xB0") << true << cp932;

    QTest::newRow("code page 932 sentence") << QByteArray("\x82\xA0\x82\xA2\x81\x42") << true
                                            << cp932;
    QTest::newRow("half-width katakana word ﾃﾞｰﾀ") << QByteArray("\xC3\xDE\xB0\xC0") << true
                                                   << cp932;
    QTest::newRow("half-width katakana valid as utf-8, ﾃｽ") << QByteArray("\xC3\xBD") << true
                                                            << cp932;
    QTest::newRow("half-width katakana like a cut utf-8 character, ﾃｽﾄ")
        << QByteArray("\xC3\xBD\xC4") << true << cp932;
    QTest::newRow("half-width katakana valid as utf-8 thaana, DE BD") << QByteArray("\xDE\xBD")
                                                                       << true << cp932;
    QTest::newRow("code page 932 with a stray byte") << QByteArray("\x82\xA0\x82\x20\x82\xA2")
                                                     << true << cp932;

    QTest::newRow("utf-8 latin letters, café") << QByteArray("caf\xC3\xA9") << true << utf8;
    QTest::newRow("utf-8 symbol after a code, B7 ·") << QByteArray("B7 \xC2\xB7") << true << utf8;
    QTest::newRow("utf-8 cyrillic word") << QString("Привет").toUtf8() << true << utf8;
    QTest::newRow("utf-8 with a private-use byte in code page 932, Š")
        << QByteArray("\xC5\xA0") << true << utf8;
    QTest::newRow("utf-8 cut in its last character")
        << QByteArray("\xE3\x81\x82\xE3\x81") << true << utf8;
    QTest::newRow("utf-8 with one stray byte")
        << (japanese.toUtf8() + "\xFF" + japanese.toUtf8()) << true << utf8;
    QTest::newRow("ambiguous: è alone is the katakana ﾃｨ") << QByteArray("\xC3\xA8") << true
                                                           << cp932;

    QTest::newRow("ascii, whole") << QByteArray("abc") << true << cp932;
    QTest::newRow("ascii start of a longer text") << QByteArray("abc") << false
                                                  << text_encoding::unknown;
    QTest::newRow("cut character alone after ascii") << QByteArray("abc\xE3\x81") << true << cp932;
}

void tst_detect_encoding::texts_are_taken_for_their_encoding() {
    QFETCH(QByteArray, text);
    QFETCH(bool, whole);
    QFETCH(text_encoding, encoding);
    QCOMPARE(choose_encoding(text, whole).encoding, encoding);
}

QTEST_GUILESS_MAIN(tst_detect_encoding)
#include "tst_detect_encoding.moc"
