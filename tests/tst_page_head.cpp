// Whatever is typed into the colour boxes and the title box, the page's head read back by a
// real parser (xmllint for XHTML, onsgmls for HTML 4.01) holds the elements of the head and
// a body whose attributes are exactly the five colours, each "#" and hexadecimal digits as
// typed: nothing typed becomes markup of its own. The cases are generated from a fixed seed,
// so that a failure comes back on the next run.
#include "core/convert/convert.h"
#include "core/page/color_code.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <random>

using namespace norvale;

Q_DECLARE_METATYPE(html_version)
Q_DECLARE_METATYPE(markup_handling)

namespace {

// The characters that could end an attribute or start markup, digits and letters on both
// sides of the hexadecimal ones, and a kana.
const QString alphabet = QStringLiteral("0123456789ABCDEFabcdefGgZz\"'<>&=#;/ -あ");
const QString attack = QStringLiteral("FFFF\" onload=\"alert(1)\" x=\"FF");

QString random_text(std::mt19937& random, const QString& letters, int longest) {
    QString text;
    const int length = int(random() % unsigned(longest + 1));
    for (int i = 0; i < length; ++i)
        text += letters[int(random() % unsigned(letters.size()))];
    return text;
}

// Mostly codes that pass (hexadecimal digits of any length up to nine), so that many pages
// are written; now and then markup, or any of the characters.
QString random_code(std::mt19937& random) {
    switch (random() % 6) {
        case 0:
            return attack;
        case 1:
            return random_text(random, alphabet, 10);
        default:
            return random_text(random, "0123456789ABCDEFabcdef", 9);
    }
}

// One element as the parser saw it: its name (upper case for HTML 4.01) and the attributes
// given in the page, in order, as name=value.
struct element {
    QString name;
    QStringList attributes;
};

// onsgmls's ESIS: attribute lines ("ANAME TYPE VALUE", or "ANAME IMPLIED" for one the page
// does not give) come before the "(NAME" that opens their element.
QList<element> from_esis(const QByteArray& esis) {
    QList<element> elements;
    QStringList pending;
    for (const QByteArray& line : esis.split('\n')) {
        if (line.startsWith('A')) {
            const QList<QByteArray> parts = line.mid(1).split(' ');
            if (parts.size() >= 2 && parts[1] != "IMPLIED") {
                pending << QString::fromLatin1(parts[0]) + u'=' +
                               QString::fromLatin1(
                                   line.mid(1 + parts[0].size() + 1 + parts[1].size() + 1));
            }
        } else if (line.startsWith('(')) {
            elements.append({QString::fromLatin1(line.mid(1)), pending});
            pending.clear();
        }
    }
    return elements;
}

// xmllint's --debug tree: "ELEMENT name", then "ATTRIBUTE name" each followed by the
// "content=value" of its text.
QList<element> from_xml_tree(const QByteArray& tree) {
    QList<element> elements;
    QString attribute;
    for (const QByteArray& raw : tree.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("ELEMENT ")) {
            elements.append({QString::fromLatin1(line.mid(8)), {}});
            attribute.clear();
        } else if (line.startsWith("ATTRIBUTE ")) {
            attribute = QString::fromLatin1(line.mid(10));
            // An attribute with an empty value has no text node.
            if (!elements.isEmpty()) elements.last().attributes << attribute + u'=';
        } else if (line.startsWith("content=") && !attribute.isEmpty()) {
            elements.last().attributes.last() += QString::fromLatin1(line.mid(8));
            attribute.clear();
        } else if (line.startsWith("TEXT") || line.isEmpty()) {
        } else {
            attribute.clear();
        }
    }
    return elements;
}

}  // namespace

class tst_page_head : public QObject {
    Q_OBJECT
private slots:
    void typed_boxes_give_only_the_colour_attributes_data();
    void typed_boxes_give_only_the_colour_attributes();
};

void tst_page_head::typed_boxes_give_only_the_colour_attributes_data() {
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<markup_handling>("markup");
    QTest::newRow("html 4.01, markup as text") << html_version::html401 << markup_handling::as_text;
    QTest::newRow("html 4.01, markup as markup")
        << html_version::html401 << markup_handling::as_markup;
    QTest::newRow("xhtml, markup as text") << html_version::xhtml10 << markup_handling::as_text;
    QTest::newRow("xhtml, markup as markup") << html_version::xhtml10 << markup_handling::as_markup;
}

void tst_page_head::typed_boxes_give_only_the_colour_attributes() {
    QFETCH(html_version, mode);
    QFETCH(markup_handling, markup);
    const bool xhtml = mode == html_version::xhtml10;
    const QString checker = xhtml ? "xmllint" : "onsgmls";
    QVERIFY2(!QStandardPaths::findExecutable(checker).isEmpty(),
             qPrintable(checker + " is missing: tools/setup installs it"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString page = dir.filePath("out.htm");
    std::mt19937 random(int(mode) * 2 + int(markup) + 1);
    int written = 0;
    for (int n = 0; n < 200; ++n) {
        convert_request request;
        request.input_path = dir.filePath("in.txt");
        request.output_path = page;
        for (QString& code : request.colors)
            code = random_code(random);
        request.html_mode = mode;
        request.markup = markup;
        // The user's own markup in a title is theirs to write, when markup is taken as such.
        const QString title_letters = markup == markup_handling::as_text
                                          ? alphabet
                                          : QString(alphabet).remove(u'<').remove(u'&');
        request.title_from_first_line = random() % 3 == 0;
        request.trim_title = random() % 2 == 0;
        request.typed_title = random_text(random, title_letters, 24);
        {
            QFile text(request.input_path);
            QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
            text.write(random_text(random, title_letters, 24).toUtf8() + "\r\nbody\r\n");
        }
        QFile::remove(page);
        work_progress progress;
        const convert_outcome outcome = convert(request, progress);
        if (outcome.reason == convert_reason::bad_color) {
            const QString& code = request.colors[outcome.color_box];
            QVERIFY2(!all_hex_digits(code) || !code_to_color(code), qPrintable(code));
            continue;
        }
        QCOMPARE(outcome.reason, convert_reason::done);
        ++written;

        QProcess parser;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SP_CHARSET_FIXED", "YES");
        env.insert("SP_ENCODING", "sjis");
        parser.setProcessEnvironment(env);
        if (xhtml) {
            parser.start(checker, {"--nonet", "--debug", page});
        } else {
            parser.start(checker, {"-c", "/usr/share/xml/w3c-sgml-lib/schema/dtd/sgml.soc", page});
        }
        QVERIFY(parser.waitForFinished());
        const QByteArray tree = parser.readAllStandardOutput();
        const QByteArray complaints = parser.readAllStandardError();
        // XHTML must also be well formed; the SGML parser may complain of a character and
        // still give the tree.
        if (xhtml) QVERIFY2(parser.exitCode() == 0, complaints.constData());
        const QList<element> elements = xhtml ? from_xml_tree(tree) : from_esis(tree);

        QStringList head;
        const element* body = nullptr;
        for (const element& e : elements) {
            if (e.name.compare("body", Qt::CaseInsensitive) == 0) {
                body = &e;
                break;
            }
            head << e.name.toLower();
        }
        const QString typed = QStringList(request.colors.begin(), request.colors.end()).join(u'|') +
                              " / " + request.typed_title;
        QVERIFY2(body, qPrintable(typed + "\n" + complaints));
        QCOMPARE(head, (QStringList{"html", "head", "meta", "title", "meta"}));
        QStringList expected;
        const char* names[] = {"bgcolor", "text", "link", "vlink", "alink"};
        for (int i = 0; i < color_box_count; ++i) {
            const QString name = xhtml ? QString(names[i]) : QString(names[i]).toUpper();
            expected << name + "=#" + request.colors[i];
        }
        QCOMPARE(body->attributes, expected);
    }
    // Enough of the generated codes are whole, so that pages are written and read back.
    QVERIFY2(written >= 5, qPrintable(QString::number(written)));
}

QTEST_GUILESS_MAIN(tst_page_head)
#include "tst_page_head.moc"
