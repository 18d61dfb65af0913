/*
 * Checks the conversion between colour codes and colour values in both directions, and the two
 * separate checks of a code's length and digits. Each table function fills the rows for the slot
 * of the same name, and the last test joins the two conversions to show that they undo each other.
 * Values keep red in the low byte and blue in the high one, so CCCC99 is 0x0099CCCC.
 */
#include "core/page/color_code.h"

#include <QTest>

using namespace norvale;

class tst_color_code : public QObject {
    Q_OBJECT
private slots:
    void code_to_color_data();
    void code_to_color();
    void codes_for_the_page_data();
    void codes_for_the_page();
    void color_to_code_data();
    void color_to_code();
    void every_hex_code_round_trips_in_upper_case();
};

void tst_color_code::code_to_color_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");
    QTest::newRow("design background") << "CCCC99" << true << 0x0099CCCC;
    QTest::newRow("lower case") << "ffcc00" << true << 0x0000CCFF;
    QTest::newRow("black") << "000000" << true << 0;
    QTest::newRow("white") << "FFFFFF" << true << 0x00FFFFFF;
    // The expected value is the last two characters, then the third and fourth, then the first
    // two, read together as one hex number. FFF has only one character in the middle, so FF, F and
    // FF give 0x0FFFFF; ABC likewise gives BC, C and AB.
    QTest::newRow("three characters share head and tail") << "FFF" << true << 0x0FFFFF;
    QTest::newRow("three distinct characters") << "ABC" << true << 0x0BCCAB;
    QTest::newRow("one character") << "7" << true << 0x77;
    QTest::newRow("five digits") << "12345" << true << 0x453412;
    QTest::newRow("long code uses first four and last two") << "11223344" << true << 0x442211;
    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("non-hex G") << "CCCG99" << false << 0;
    QTest::newRow("non-hex g") << "CCCg99" << false << 0;
    QTest::newRow("space") << "CC C99" << false << 0;
    QTest::newRow("leading hash") << "#CCCC9" << false << 0;
    QTest::newRow("sign") << "-CCCC9" << false << 0;
    QTest::newRow("basic prefix") << "&HCCCC" << false << 0;
    QTest::newRow("full-width digit") << QString::fromUtf8("CCCC9９") << false << 0;
    QTest::newRow("bad character in the unused middle of a long code")
        << "1122G344" << true << 0x442211;
}

void tst_color_code::code_to_color() {
    QFETCH(QString, code);
    QFETCH(bool, converts);
    QFETCH(int, value);
    // Qualified because the slot of the same name hides the free function inside this class.
    const auto result = norvale::code_to_color(code);
    QCOMPARE(result.has_value(), converts);
    if (converts) QCOMPARE(*result, value);
}

void tst_color_code::codes_for_the_page_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("whole");   // six characters, as the boxes preview and keep
    QTest::addColumn<bool>("digits");  // every character a hexadecimal digit
    QTest::newRow("six digits") << "CCCC99" << true << true;
    QTest::newRow("six, lower case") << "abcdef" << true << true;
    QTest::newRow("seven digits") << "CCCC990" << false << true;
    QTest::newRow("five digits") << "CCCC9" << false << true;
    QTest::newRow("three digits") << "FFF" << false << true;
    // Empty text has no character that could fail the digit check, so it passes; the length check
    // is what turns it down.
    QTest::newRow("empty") << "" << false << true;
    QTest::newRow("six with G") << "CCCG99" << true << false;
    QTest::newRow("six with g") << "CCCg99" << true << false;
    QTest::newRow("letter after f") << "CCCC9g" << true << false;
    // The slash, colon, at sign and backquote are the neighbours of 0, 9, A and a in the character
    // table, and catch a range check that is off by one.
    QTest::newRow("character before 0") << "/CCC99" << true << false;
    QTest::newRow("character after 9") << "CC:C99" << true << false;
    QTest::newRow("character before A") << "CC@C99" << true << false;
    QTest::newRow("character before a") << "CC`C99" << true << false;
    // Its first four and last two characters are hex, which is all that code_to_color() looks at
    // in a long code, so it takes a check of each character to catch the quote.
    QTest::newRow("quote in a long code") << R"(FFFF" x="FF)" << false << false;
    QTest::newRow("full-width digit") << QString::fromUtf8("CCCC9９") << true << false;
}

void tst_color_code::codes_for_the_page() {
    QFETCH(QString, code);
    QFETCH(bool, whole);
    QFETCH(bool, digits);
    QCOMPARE(has_whole_length(code), whole);
    QCOMPARE(all_hex_digits(code), digits);
}

void tst_color_code::color_to_code_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("code");
    QTest::newRow("zero") << 0 << "000000";
    QTest::newRow("mixed") << 0x0033CCFF << "FFCC33";
    QTest::newRow("white") << 0x00FFFFFF << "FFFFFF";
    // The code starts with the low byte and is padded to six digits: 0x33 becomes 33, 00, 00.
    QTest::newRow("red only") << 0x33 << "330000";
    QTest::newRow("blue only") << 0x00990000 << "000099";
}

void tst_color_code::color_to_code() {
    QFETCH(int, value);
    QFETCH(QString, code);
    QCOMPARE(norvale::color_to_code(value), code);
}

void tst_color_code::every_hex_code_round_trips_in_upper_case() {
    const QString codes[] = {"abcdef", "0a1B2c", "99ffFF", "123456", "fedcba"};
    for (const QString& code : codes) {
        const auto value = norvale::code_to_color(code);
        QVERIFY2(value.has_value(), qPrintable(code));
        QCOMPARE(norvale::color_to_code(*value), code.toUpper());
    }
    // Every value of the palette's steps and more: each channel through all 256 levels.
    for (int level = 0; level < 256; ++level) {
        // The shifts select red, green and blue in turn: level 5 at shift 8 is 0x0500 and has the
        // code 000500.
        for (int shift : {0, 8, 16}) {
            const int value = level << shift;
            QCOMPARE(*norvale::code_to_color(norvale::color_to_code(value)), value);
        }
    }
}

QTEST_GUILESS_MAIN(tst_color_code)
#include "tst_color_code.moc"
