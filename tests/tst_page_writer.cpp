#include "core/page_writer.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

using namespace norvale;

namespace {

const std::array<QByteArray, 5> design_colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// The body of a marker-style HTML 4.01 page, the part that comes from the text.
QByteArray body_of(const QByteArray& page) {
    const qsizetype start = page.indexOf("\">\r\n", page.indexOf("<body ")) + 4;
    return page.mid(start, page.lastIndexOf("</body>") - start);
}

QList<QByteArray> split_all(const QByteArray& text) {
    QList<QByteArray> lines;
    line_splitter s;
    auto on_line = [&](QByteArrayView l) { lines.append(l.toByteArray()); };
    s.feed(text, on_line);
    s.finish(on_line);
    return lines;
}

}  // namespace

Q_DECLARE_METATYPE(file_reason)

class tst_page_writer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void lines_reach_the_page_data();
    void lines_reach_the_page();
    void chunks_split_anywhere_give_the_same_lines();
    void same_file_in_and_out_replaces_the_text();
    void longer_old_output_leaves_no_tail();
    void write_failure_leaves_old_output_intact_data();
    void write_failure_leaves_old_output_intact();
    void output_that_cannot_be_created_data();
    void output_that_cannot_be_created();
    void inputs_that_are_not_regular_files_data();
    void inputs_that_are_not_regular_files();
    void exists_as_file_ignores_folders();

private:
    std::unique_ptr<QTemporaryDir> dir_;  // fresh for every case
    QString path(const QString& name) const { return dir_->filePath(name); }
};

void tst_page_writer::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void tst_page_writer::lines_reach_the_page_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("first_line");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\nc\r\n") << QByteArray("a")
                          << QByteArray("a<br>\r\nb<br>\r\nc<br>\r\n");
    QTest::newRow("no final break") << QByteArray("a\r\nb\r\nc") << QByteArray("a")
                                    << QByteArray("a<br>\r\nb<br>\r\nc<br>\r\n");
    QTest::newRow("lf") << QByteArray("a\nb\n") << QByteArray("a")
                        << QByteArray("a<br>\r\nb<br>\r\n");
    QTest::newRow("lone cr") << QByteArray("a\rb") << QByteArray("a")
                             << QByteArray("a<br>\r\nb<br>\r\n");
    QTest::newRow("lf cr is two breaks")
        << QByteArray("a\n\rb") << QByteArray("a") << QByteArray("a<br>\r\n<br>\r\nb<br>\r\n");
    QTest::newRow("empty lines inside") << QByteArray("a\r\n\r\n\r\nb\r\n") << QByteArray("a")
                                        << QByteArray("a<br>\r\n<br>\r\n<br>\r\nb<br>\r\n");
    QTest::newRow("empty first line")
        << QByteArray("\r\nx") << QByteArray() << QByteArray("<br>\r\nx<br>\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("nul bytes pass through")
        << QByteArray("a\0b\r\n", 5) << QByteArray("a\0b", 3) << QByteArray("a\0b<br>\r\n", 9);
    QTest::newRow("invalid sequence passes through")
        << QByteArray("\xFF\x81\r\n\xA0") << QByteArray("\xFF\x81")
        << QByteArray("\xFF\x81<br>\r\n\xA0<br>\r\n");
    QTest::newRow("IBM extension bytes unchanged")
        << QByteArray("\xED\x40\xFA\x40\x87\x90") << QByteArray("\xED\x40\xFA\x40\x87\x90")
        << QByteArray("\xED\x40\xFA\x40\x87\x90<br>\r\n");
    QTest::newRow("backslash as trail byte")
        << QByteArray("\x95\x5C\r\n") << QByteArray("\x95\x5C") << QByteArray("\x95\x5C<br>\r\n");
}

void tst_page_writer::lines_reach_the_page() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, first_line);
    QFETCH(QByteArray, body);
    write_file(path("in.txt"), input);

    const first_line_result first = read_first_line(path("in.txt"));
    QVERIFY(!first.error);
    QCOMPARE(first.line, first_line);

    const auto error = write_page(path("in.txt"), path("out.htm"), html_version::html401,
                                  break_kind::markers, design_colors, "t");
    QVERIFY(!error);
    const QByteArray page = read_file(path("out.htm"));
    QCOMPARE(body_of(page), body);
    QVERIFY(page.startsWith("<!DOCTYPE HTML PUBLIC"));
    QVERIFY(page.endsWith("</body>\r\n</html>\r\n"));
}

void tst_page_writer::chunks_split_anywhere_give_the_same_lines() {
    const QByteArray text = "ab\r\n\r\ncd\re\n\rf\r\n\n";
    const QList<QByteArray> whole = split_all(text);
    QCOMPARE(whole, (QList<QByteArray>{"ab", "", "cd", "e", "", "f", ""}));
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        for (qsizetype cut2 = cut; cut2 <= text.size(); ++cut2) {
            QList<QByteArray> lines;
            line_splitter s;
            auto on_line = [&](QByteArrayView l) { lines.append(l.toByteArray()); };
            s.feed(QByteArrayView(text).first(cut), on_line);
            s.feed(QByteArrayView(text).sliced(cut, cut2 - cut), on_line);
            s.feed(QByteArrayView(text).sliced(cut2), on_line);
            s.finish(on_line);
            QVERIFY2(lines == whole, qPrintable(QString("cut at %1 and %2").arg(cut).arg(cut2)));
        }
    }
}

void tst_page_writer::same_file_in_and_out_replaces_the_text() {
    write_file(path("memo.txt"), "one\r\ntwo\r\n");
    QVERIFY(!write_page(path("memo.txt"), path("memo.txt"), html_version::html401,
                        break_kind::preformatted, design_colors, "one"));
    const QByteArray page = read_file(path("memo.txt"));
    QVERIFY(page.contains("<pre>\r\none\r\ntwo\r\n</pre></body>\r\n"));
}

void tst_page_writer::longer_old_output_leaves_no_tail() {
    write_file(path("in.txt"), "x");
    write_file(path("out.htm"), QByteArray(100000, 'z'));
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, ""));
    const QByteArray page = read_file(path("out.htm"));
    QVERIFY(!page.contains('z'));
    QVERIFY(page.endsWith("x<br>\r\n</body>\r\n</html>\r\n"));
}

void tst_page_writer::write_failure_leaves_old_output_intact_data() {
    QTest::addColumn<int>("input_size");
    QTest::addColumn<int>("limit");
    QTest::newRow("large page") << 256 * 1024 << 64 * 1024;
    QTest::newRow("page smaller than a write buffer") << 1 << 100;
}

void tst_page_writer::write_failure_leaves_old_output_intact() {
    QFETCH(int, input_size);
    QFETCH(int, limit);
    // A file-size limit makes the write fail for real, even for root.
    write_file(path("in.txt"), QByteArray(input_size, 'a'));
    write_file(path("out.htm"), "old page");
    rlimit old_limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = limit;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error = write_page(path("in.txt"), path("out.htm"), html_version::html401,
                                  break_kind::markers, design_colors, "");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    QVERIFY(error);
    QCOMPARE(error->role, file_role::output);
    QCOMPARE(error->reason, file_reason::cannot_write);
    QCOMPARE(error->path, path("out.htm"));
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"in.txt", "out.htm"}));  // no temporary file left behind
}

void tst_page_writer::output_that_cannot_be_created_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<file_reason>("reason");
    QTest::newRow("missing folder") << "no-such-folder/out.htm" << file_reason::folder_missing;
    QTest::newRow("folder in the way") << "a-folder" << file_reason::not_a_file;
    QTest::newRow("empty path") << "" << file_reason::not_found;
}

void tst_page_writer::output_that_cannot_be_created() {
    QFETCH(QString, output);
    QFETCH(file_reason, reason);
    write_file(path("in.txt"), "x\r\n");
    QVERIFY(QDir(dir_->path()).mkpath("a-folder"));
    const QString out = output.isEmpty() ? QString() : path(output);
    const auto error = write_page(path("in.txt"), out, html_version::html401, break_kind::markers,
                                  design_colors, "");
    QVERIFY(error);
    QCOMPARE(error->role, file_role::output);
    QCOMPARE(error->reason, reason);
    QCOMPARE(error->path, out);
}

void tst_page_writer::inputs_that_are_not_regular_files_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<file_reason>("reason");
    QTest::newRow("missing") << "missing.txt" << file_reason::not_found;
    QTest::newRow("empty path") << "" << file_reason::not_found;
    QTest::newRow("folder") << "a-folder" << file_reason::not_a_file;
    QTest::newRow("fifo") << "a-fifo" << file_reason::not_a_file;
    QTest::newRow("device") << "/dev/zero" << file_reason::not_a_file;
}

void tst_page_writer::inputs_that_are_not_regular_files() {
    QFETCH(QString, input);
    QFETCH(file_reason, reason);
    QVERIFY(QDir(dir_->path()).mkpath("a-folder"));
    if (!QFile::exists(path("a-fifo"))) {
        QCOMPARE(mkfifo(QFile::encodeName(path("a-fifo")).constData(), 0600), 0);
    }
    const QString in = input.isEmpty() || input.startsWith('/') ? input : path(input);
    QVERIFY(!opens_for_reading(in));
    const first_line_result first = read_first_line(in);
    QVERIFY(first.error);
    QCOMPARE(first.error->reason, reason);
    const auto error = write_page(in, path("out.htm"), html_version::html401, break_kind::markers,
                                  design_colors, "");
    QVERIFY(error);
    QCOMPARE(error->role, file_role::input);
    QCOMPARE(error->reason, reason);
    QVERIFY(!QFile::exists(path("out.htm")));
}

void tst_page_writer::exists_as_file_ignores_folders() {
    write_file(path("f.txt"), "");
    QVERIFY(QDir(dir_->path()).mkpath("d"));
    QVERIFY(exists_as_file(path("f.txt")));
    QVERIFY(!exists_as_file(path("d")));
    QVERIFY(!exists_as_file(path("none")));
    QVERIFY(!exists_as_file(QString()));
}

QTEST_GUILESS_MAIN(tst_page_writer)
#include "tst_page_writer.moc"
