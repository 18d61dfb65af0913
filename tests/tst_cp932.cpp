/*
 * Checks the conversion between code page 932 bytes and text in both directions, and the decimal
 * HTML references that stand in for characters the code page lacks. Fixed rows pair bytes with
 * decoded text, and text with encoded bytes and the answer of fits_cp932. A sweep over single-byte
 * and double-byte codes then ties decoder and encoder together. The last table restores references
 * in saved text and encodes the result again. Qt Test runs a slot once for each row its _data
 * partner adds.
 */
#include "core/text/cp932.h"

#include <QTest>

using namespace norvale;

class tst_cp932 : public QObject {
    Q_OBJECT
private slots:
    void decodes_as_windows_does_data();
    void decodes_as_windows_does();
    void encode_data();
    void encode();
    void every_code_round_trips();
    void references_of_missing_characters_come_back_data();
    void references_of_missing_characters_come_back();
};

void tst_cp932::decodes_as_windows_does_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x5C is the backslash") << QByteArray("C:\\docs") << "C:\\docs";
    // 81 60 must give U+FF5E, not the wave dash U+301C. The encoder mirrors this: U+FF5E goes back
    // to 81 60, while U+301C becomes &#12316;.
    QTest::newRow("wave dash as full-width tilde") << QByteArray("\x81\x60") << "\uFF5E";
    QTest::newRow("NEC row 13") << QByteArray("\x87\x90") << "\u2252";
    QTest::newRow("NEC-selected IBM extension") << QByteArray("\xED\x40") << "\u7E8A";
    QTest::newRow("IBM extension") << QByteArray("\xFA\x40") << "\u2170";
    QTest::newRow("kana and kanji") << QByteArray("\x82\xA0\x8A\xBF") << "あ漢";
    QTest::newRow("half-width katakana") << QByteArray("\xB1") << "\uFF71";
    QTest::newRow("control bytes 1A 1C 7F as they are")
        << QByteArray("\x1A\x1C\x7F") << "\u001A\u001C\u007F";
    // None of these five is a lead byte. A0 and FD to FF land in the private use area, so a stray
    // byte still has a character of its own and can be written back unchanged.
    QTest::newRow("80 A0 FD FE FF")
        << QByteArray("\x80\xA0\xFD\xFE\xFF") << "\u0080\uF8F0\uF8F1\uF8F2\uF8F3";
    // The two ends of the area: lead bytes F0 to F9 with 188 trail bytes each make 1880 codes, and
    // U+E000 + 1879 is U+E757.
    QTest::newRow("user-defined area") << QByteArray("\xF0\x40\xF9\xFC") << "\uE000\uE757";
    QTest::newRow("lone lead byte at the end") << QByteArray("a\x82") << "a\uFFFD";
    // 0x41 lies in the trail byte range, but 82 41 is unmapped, so the lead byte alone becomes
    // U+FFFD and A is kept. The literal is split because \x82A would be read as one hex escape.
    QTest::newRow("lead byte before ascii keeps the ascii") << QByteArray(
                                                                   "\x82"
                                                                   "A")
                                                            << "\uFFFDA";
    // Here the second byte is not ascii, so both bytes together give a single U+FFFD.
    QTest::newRow("unmapped double-byte code") << QByteArray("\x85\x80z") << "\uFFFDz";
    // The length is passed because the constructor would otherwise stop at the zero byte.
    QTest::newRow("nul") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
}

void tst_cp932::decodes_as_windows_does() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decode_cp932(bytes), text);
}

void tst_cp932::encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // True when the text encodes without a reference; in these rows it is false exactly where the
    // bytes contain one.
    QTest::addColumn<bool>("fits");
    QTest::newRow("ascii") << "Hello" << QByteArray("Hello") << true;
    QTest::newRow("japanese") << "あ漢" << QByteArray("\x82\xA0\x8A\xBF") << true;
    QTest::newRow("full-width tilde") << "\uFF5E" << QByteArray("\x81\x60") << true;
    QTest::newRow("ideographic space") << "\u3000" << QByteArray("\x81\x40") << true;
    QTest::newRow("e acute becomes a reference") << "caf\u00E9" << QByteArray("caf&#233;") << false;
    QTest::newRow("euro among kana")
        << "あ\u20ACい" << QByteArray("\x82\xA0&#8364;\x82\xA2") << false;
    // The surrogate pair must be joined first: one reference with the number 0x1F600 = 128512, not
    // one for each half.
    QTest::newRow("emoji outside the BMP")
        << QString::fromUcs4(U"\U0001F600") << QByteArray("&#128512;") << false;
    QTest::newRow("yen sign has no single-byte form") << "\u00A5" << QByteArray("&#165;") << false;
    QTest::newRow("empty") << "" << QByteArray() << true;
    // Characters that other codecs write as look-alikes, or drop.
    QTest::newRow("backslash") << "\\" << QByteArray("\\") << true;
    QTest::newRow("overline") << "\u203E" << QByteArray("&#8254;") << false;
    QTest::newRow("wave dash") << "\u301C" << QByteArray("&#12316;") << false;
    QTest::newRow("parallel to") << "\u2225" << QByteArray("\x81\x61") << true;
    QTest::newRow("minus sign") << "\u2212" << QByteArray("&#8722;") << false;
    // This and the next rows settle which code is written when several decode to the same
    // character: row 81 before 87, 87 before FA, and FA before ED. U+7E8A is read from ED 40 above
    // but written as FA 5C.
    QTest::newRow("full-width not sign, row 81 first")
        << "\uFFE2" << QByteArray("\x81\xCA") << true;
    QTest::newRow("circled one, NEC row 13") << "\u2460" << QByteArray("\x87\x40") << true;
    QTest::newRow("roman one, NEC row 13 over IBM") << "\u2160" << QByteArray("\x87\x54") << true;
    QTest::newRow("because, row 81 over 87 and FA") << "\u2235" << QByteArray("\x81\xE6") << true;
    QTest::newRow("kanji in the IBM rows, not ED") << "\u7E8A" << QByteArray("\xFA\x5C") << true;
    QTest::newRow("small roman one, IBM over NEC-selected")
        << "\u2170" << QByteArray("\xFA\x40") << true;
    QTest::newRow("byte-order mark inside the text")
        << "a\uFEFFb" << QByteArray("a&#65279;b") << false;
    QTest::newRow("zero-width space") << "\u200B" << QByteArray("&#8203;") << false;
    QTest::newRow("soft hyphen") << "\u00AD" << QByteArray("&#173;") << false;
    QTest::newRow("variation selector") << "\uFE0F" << QByteArray("&#65039;") << false;
    // The number of the surrogate is not kept. It is replaced by U+FFFD, whose decimal value is
    // 65533.
    QTest::newRow("lone surrogate")
        << QString(QChar(0xD800)) + u'x' << QByteArray("&#65533;x") << false;
    QTest::newRow("private use round trip") << "\uE000\uF8F0" << QByteArray("\xF0\x40\xA0") << true;
    QTest::newRow("control bytes") << "\u001A\u001C\u007F" << QByteArray("\x1A\x1C\x7F") << true;
}

void tst_cp932::every_code_round_trips() {
    // Every character the table holds decodes and encodes back to the code Windows
    // writes for it; that code decodes to the same character.
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!is_cp932_lead_byte(std::uint8_t(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            const QString text = decode_cp932(QByteArrayView(bytes, 2));
            // An unmapped code decodes to U+FFFD alone or, if its second byte is ascii, to U+FFFD
            // and that character, as 82 41 does. Both results are skipped.
            if (text == u"\uFFFD" || text.size() != 1 || text[0] == u'\uFFFD') continue;
            ++characters;
            const QByteArray back = encode_cp932_html(text);
            // The comparison is by character, since duplicates may return under another code: ED
            // 40 gives U+7E8A, which is written as FA 5C. On failure the message shows lead and
            // trail byte in hex.
            QVERIFY2(back.size() == 2 && decode_cp932(back) == text,
                     qPrintable(QString("%1%2").arg(lead, 2, 16).arg(trail, 2, 16)));
            QVERIFY(fits_cp932(text));
            const bool duplicate_row = lead == 0xED || lead == 0xEE;
            if (!duplicate_row && back != QByteArrayView(bytes, 2)) {
                // Only row 87 and the IBM rows repeat characters of earlier rows.
                QVERIFY2(lead == 0x87 || lead >= 0xFA,
                         qPrintable(QString("%1%2").arg(lead, 2, 16).arg(trail, 2, 16)));
            }
        }
    }
    // The loop passes over unmapped codes in silence, so this count is what catches an entry lost
    // from the table. It counts codes, not distinct characters: ED 40 and FA 5C both add one.
    QCOMPARE(characters, 7724 + 1880);  // JIS, NEC and IBM rows, and the user-defined area
    for (int b = 0; b < 0x100; ++b) {
        if (is_cp932_lead_byte(std::uint8_t(b))) continue;
        const char byte = char(b);
        // A byte that is no lead byte must come back as itself, including 00, 80 and A0. The
        // explicit lengths keep the zero byte from reading as an empty string.
        QCOMPARE(encode_cp932_html(decode_cp932(QByteArrayView(&byte, 1))), QByteArray(1, byte));
    }
}

void tst_cp932::references_of_missing_characters_come_back_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("shown");
    QTest::newRow("e acute") << "caf&#233;"
                             << "caf\u00E9";
    QTest::newRow("emoji") << "&#128512;!" << QString::fromUcs4(U"\U0001F600!");
    // The encoder writes A as a plain byte, so &#65; cannot come from it. Restoring it would turn
    // five bytes into one on the next save.
    QTest::newRow("character the code page has stays a reference") << "&#65;"
                                                                   << "&#65;";
    // 55296 is 0xD800, a surrogate, which is no character by itself.
    QTest::newRow("surrogate number stays") << "&#55296;"
                                            << "&#55296;";
    // 1114112 is 0x110000, one past U+10FFFF.
    QTest::newRow("past the last code point stays") << "&#1114112;"
                                                    << "&#1114112;";
    // The encoder writes decimal numbers, so a restored é would be saved as &#233; and the bytes
    // would differ from the original.
    QTest::newRow("hexadecimal form stays") << "&#xE9;"
                                            << "&#xE9;";
    QTest::newRow("unterminated stays") << "&#233"
                                        << "&#233";
}

void tst_cp932::references_of_missing_characters_come_back() {
    QFETCH(QString, saved);
    QFETCH(QString, shown);
    QCOMPARE(restore_references(saved), shown);
    QCOMPARE(encode_cp932_html(shown), encode_cp932_html(saved));  // the same page
}

void tst_cp932::encode() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fits);
    QCOMPARE(encode_cp932_html(text), bytes);
    QCOMPARE(fits_cp932(text), fits);
}

QTEST_GUILESS_MAIN(tst_cp932)
#include "tst_cp932.moc"
