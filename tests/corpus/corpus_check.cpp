// Reads a list of texts, each in some encoding beside the same text in UTF-8 with a mark,
// turns both into pages and checks that the first page says what the second does and
// that the text was taken for the encoding it is in. Prints per kind of text how many were
// read right, misread but told (the page report says part was unreadable or the encoding
// a guess) and misread silently, with nkf's guess where the list gives it, and the first
// misreads of each. Fails on any silent misread, and on any text read right but told
// unreadable (every text here is clean).
//   corpus_check LIST WORK_FOLDER [ALL_MISREADS_FILE]
// LIST: one line per text, "KIND<TAB>TEXT<TAB>REFERENCE[<TAB>NKF_GUESS]", KIND an encoding
// (cp932, eucjp, iso2022jp, utf16le, utf16be, utf32le, utf32be, utf8) and after a dash
// what kind of text it is.
#include "core/page/page_writer.h"
#include "core/text/cp932.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace norvale;

namespace {

const QMap<QString, text_encoding> names{
    {"cp932", text_encoding::cp932},         {"eucjp", text_encoding::eucjp},
    {"iso2022jp", text_encoding::iso2022jp}, {"utf16le", text_encoding::utf16le},
    {"utf16be", text_encoding::utf16be},     {"utf8", text_encoding::utf8},
    {"utf32le", text_encoding::utf32le},     {"utf32be", text_encoding::utf32be},
};

// Whether nkf's guess names the encoding: nkf says UTF-16 and UTF-32 without the byte order
// when the text has a mark, and ASCII for a text of ASCII alone.
bool nkf_says(const QString& guess, const QString& encoding, bool ascii) {
    const QString g = guess.section(u' ', 0, 0);
    if (ascii && g == u"ASCII") return true;
    if (encoding == u"cp932") return g == u"Shift_JIS" || g == u"CP932";
    if (encoding == u"eucjp") return g == u"EUC-JP" || g == u"CP51932" || g == u"eucJP-ms";
    if (encoding == u"iso2022jp") return g == u"ISO-2022-JP";
    if (encoding == u"utf8") return g == u"UTF-8";
    if (encoding.startsWith(u"utf16"))
        return g == u"UTF-16" || g.toLower() == "utf-16" + encoding.mid(5);
    if (encoding.startsWith(u"utf32"))
        return g == u"UTF-32" || g.toLower() == "utf-32" + encoding.mid(5);
    return false;
}

QString page_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return restore_references(decode_cp932(f.readAll()));
}

struct counts {
    int texts = 0, right = 0, told = 0, silent = 0, taken_for_other = 0, false_alarms = 0;
    int nkf_asked = 0, nkf_right = 0;
    int beside_cp932 = 0, same_bytes = 0;  // texts with a code page 932 twin; equal pages
    QStringList first;
};

QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: corpus_check LIST WORK_FOLDER\n");
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) return 2;
    const QString work = QString::fromLocal8Bit(argv[2]);
    const std::array<QByteArray, 5> colors{"#FFFFFF", "#000000", "#0000FF", "#800080", "#FF0000"};
    QMap<QString, counts> by_kind;
    QMap<QString, QByteArray> cp932_pages;  // by reference: the page of the code page 932 twin
    QFile misreads(argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (argc == 4 && !misreads.open(QIODevice::WriteOnly)) return 2;
    int failures = 0;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u'\t');
        if (f.size() != 3 && f.size() != 4) continue;
        const QString kind = f[0];
        counts& c = by_kind[kind];
        ++c.texts;
        page_report got, reference_report;
        const auto e1 = write_page(f[1], work + "/page.htm", html_version::html401,
                                   break_kind::markers, colors, "t", nullptr, &got);
        const auto e2 = write_page(f[2], work + "/reference.htm", html_version::html401,
                                   break_kind::markers, colors, "t", nullptr, &reference_report);
        if (e1 || e2) {
            std::fprintf(stderr, "could not convert %s\n", qPrintable(f[1]));
            return 2;
        }
        const QString expected_kind = kind.section(u'-', 0, 0);
        const QByteArray page = file_bytes(work + "/page.htm");
        if (kind == u"cp932") {
            cp932_pages.insert(f[2], page);
        } else if (cp932_pages.contains(f[2])) {
            ++c.beside_cp932;
            if (cp932_pages.value(f[2]) == page) ++c.same_bytes;
        }
        // A text of ASCII alone is the same in all of them.
        const QByteArray bytes = file_bytes(f[1]);
        const bool ascii =
            std::all_of(bytes.cbegin(), bytes.cend(), [](char ch) { return ch >= 0; });
        if (f.size() == 4) {
            ++c.nkf_asked;
            c.nkf_right += nkf_says(f[3], expected_kind, ascii);
        }
        const bool right_encoding = got.encoding == names.value(expected_kind) || ascii;
        // A code page 932 text passes through: iconv's choices for characters the code page
        // has twice or lacks are its own, and the page keeps them byte for byte.
        const bool same_text = expected_kind == u"cp932" ||
                               page_text(work + "/page.htm") == page_text(work + "/reference.htm");
        const bool told = got.unreadable_part || got.encoding_guessed;
        if (right_encoding && same_text) {
            ++c.right;
            // Every text here is clean: none may be told unreadable.
            if (got.unreadable_part) {
                ++c.false_alarms;
                ++failures;
            }
            continue;
        }
        if (told) {
            ++c.told;
        } else {
            ++c.silent;
            ++failures;
        }
        if (!right_encoding) ++c.taken_for_other;
        if (c.first.size() < 5) c.first << f[1];
        if (misreads.isOpen()) {
            misreads.write(
                (kind + u'\t' + f[1] + QString(told ? "\ttold\n" : "\tsilent\n")).toUtf8());
        }
    }
    std::printf("%-22s %7s %7s %6s %6s %9s\n", "kind", "texts", "right", "told", "silent",
                "nkf right");
    for (auto it = by_kind.cbegin(); it != by_kind.cend(); ++it) {
        std::printf("%-22s %7d %7d %6d %6d", qPrintable(it.key()), it->texts, it->right, it->told,
                    it->silent);
        if (it->nkf_asked > 0) {
            std::printf(" %9d", it->nkf_right);
        } else {
            std::printf(" %9s", "-");
        }
        if (it->taken_for_other > 0)
            std::printf("; %d taken for another encoding", it->taken_for_other);
        if (it->false_alarms > 0) std::printf("; %d right but told unreadable", it->false_alarms);
        if (it->beside_cp932 > 0) {
            std::printf("; page byte for byte the code page 932 one's: %d of %d", it->same_bytes,
                        it->beside_cp932);
        }
        std::printf("\n");
        for (const QString& s : it->first)
            std::printf("    %s\n", qPrintable(s));
    }
    int texts = 0, right = 0, told = 0, silent = 0;
    for (const counts& c : by_kind) {
        texts += c.texts;
        right += c.right;
        told += c.told;
        silent += c.silent;
    }
    std::printf("all: %d texts, %d right, %d told, %d silent\n", texts, right, told, silent);
    return failures == 0 ? 0 : 1;
}
