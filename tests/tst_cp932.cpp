#include "core/cp932.h"

#include <QTest>

using namespace norvale;

class tst_cp932 : public QObject {
    Q_OBJECT
private slots:
    void decodes_as_windows_does_data();
    void decodes_as_windows_does();
    void encode_data();
    void encode();
};

void tst_cp932::decodes_as_windows_does_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0x5C is the backslash") << QByteArray("C:\\docs") << "C:\\docs";
    QTest::newRow("wave dash as full-width tilde") << QByteArray("\x81\x60") << "\uFF5E";
    QTest::newRow("NEC row 13") << QByteArray("\x87\x90") << "\u2252";
    QTest::newRow("NEC-selected IBM extension") << QByteArray("\xED\x40") << "\u7E8A";
    QTest::newRow("IBM extension") << QByteArray("\xFA\x40") << "\u2170";
    QTest::newRow("kana and kanji") << QByteArray("\x82\xA0\x8A\xBF") << "あ漢";
    QTest::newRow("half-width katakana") << QByteArray("\xB1") << "\uFF71";
}

void tst_cp932::decodes_as_windows_does() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decode_cp932(bytes), text);
}

void tst_cp932::encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fits");
    QTest::newRow("ascii") << "Hello" << QByteArray("Hello") << true;
    QTest::newRow("japanese") << "あ漢" << QByteArray("\x82\xA0\x8A\xBF") << true;
    QTest::newRow("full-width tilde") << "\uFF5E" << QByteArray("\x81\x60") << true;
    QTest::newRow("ideographic space") << "\u3000" << QByteArray("\x81\x40") << true;
    QTest::newRow("e acute becomes a reference") << "caf\u00E9" << QByteArray("caf&#233;") << false;
    QTest::newRow("euro among kana")
        << "あ\u20ACい" << QByteArray("\x82\xA0&#8364;\x82\xA2") << false;
    QTest::newRow("emoji outside the BMP")
        << QString::fromUcs4(U"\U0001F600") << QByteArray("&#128512;") << false;
    QTest::newRow("yen sign has no single-byte form") << "\u00A5" << QByteArray("&#165;") << false;
    QTest::newRow("empty") << "" << QByteArray() << true;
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
