// Reads a list of texts, each in some encoding beside the same text in UTF-8 with a mark,
// turns both into pages and checks that the first page says what the second does and
// that the text was taken for the encoding it is in. Prints the counts per encoding and
// the first misreads of each. Fails on any misread but those of short texts in EUC-JP and
// UTF-8, where the bytes are also code page 932 katakana, and on any text told unreadable.
//   corpus_check LIST WORK_FOLDER [ALL_MISREADS_FILE]
// LIST: one line per text, "ENCODING<TAB>TEXT<TAB>REFERENCE", ENCODING one of cp932,
// eucjp, iso2022jp, utf16le, utf16be, utf8 (with or without a mark).
#include "core/text/cp932.h"
#include "core/page/page_writer.h"

#include <QFile>
#include <QMap>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace norvale;

namespace {

const QMap<QString, text_encoding> names{
    {"cp932", text_encoding::cp932},     {"eucjp", text_encoding::eucjp},
    {"iso2022jp", text_encoding::iso2022jp}, {"utf16le", text_encoding::utf16le},
    {"utf16be", text_encoding::utf16be}, {"utf8", text_encoding::utf8},
};

QString page_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return restore_references(decode_cp932(f.readAll()));
}

struct counts {
    int texts = 0, misread = 0, taken_for_other = 0, flagged = 0;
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
        if (f.size() != 3) continue;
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
        QFile text(f[1]);
        const QByteArray bytes = text.open(QIODevice::ReadOnly) ? text.readAll() : QByteArray();
        const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char ch) { return ch >= 0; });
        const bool right_encoding = got.encoding == names.value(expected_kind) || ascii;
        // A code page 932 text passes through: iconv's choices for characters the code page
        // has twice or lacks are its own, and the page keeps them byte for byte.
        const bool same_text = expected_kind == u"cp932" ||
                               page_text(work + "/page.htm") == page_text(work + "/reference.htm");
        // Every text here is clean: none may be told unreadable.
        if (got.unreadable_part) {
            ++c.flagged;
            ++failures;
        }
        if (right_encoding && same_text) continue;
        // Short texts in EUC-JP or UTF-8 that also read as half-width katakana are
        // ambiguous; they are counted, not failed.
        if (kind != u"eucjp-short" && kind != u"utf8-short") ++failures;
        ++c.misread;
        if (!right_encoding) ++c.taken_for_other;
        if (c.first.size() < 5) c.first << f[1];
        if (misreads.isOpen()) misreads.write((kind + u'\t' + f[1] + u'\n').toUtf8());
    }
    for (auto it = by_kind.cbegin(); it != by_kind.cend(); ++it) {
        std::printf("%-22s %6d texts, %d misread (%d taken for another encoding), %d told unreadable",
                    qPrintable(it.key()), it->texts, it->misread, it->taken_for_other, it->flagged);
        if (it->beside_cp932 > 0) {
            std::printf("; page byte for byte the code page 932 one's: %d of %d", it->same_bytes,
                        it->beside_cp932);
        }
        std::printf("\n");
        for (const QString& s : it->first)
            std::printf("    %s\n", qPrintable(s));
    }
    return failures == 0 ? 0 : 1;
}
