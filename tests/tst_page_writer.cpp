#include "core/page_writer.h"
#include "core/safe_output.h"
#include "file_size_limit.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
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
    void cleanup();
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
    void empty_chunks_are_no_lines();
    void errno_values_name_their_reason_data();
    void errno_values_name_their_reason();
    void in_place_write_succeeds_data();
    void in_place_write_succeeds();
    void in_place_failure_before_touching_keeps_old_file();
    void in_place_failure_midway_data();
    void in_place_failure_midway();

private:
    // In place: the folder refuses new files, and the page is built in temp_ instead.
    std::optional<file_error> write_in_place(const QString& in, const QString& out);
    QStringList temp_files() const { return QDir(temp_->path()).entryList(QDir::Files); }

    std::unique_ptr<QTemporaryDir> dir_;   // fresh for every case
    std::unique_ptr<QTemporaryDir> temp_;  // the system's temporary folder for the case
    QString path(const QString& name) const { return dir_->filePath(name); }
};

void tst_page_writer::init() {
    qunsetenv("TMPDIR");
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    qputenv("TMPDIR", QFile::encodeName(temp_->path()));
}

void tst_page_writer::cleanup() {
    qunsetenv("TMPDIR");
    output_seam::refuse_new_files = false;
    output_seam::before_in_place_piece = nullptr;
}

std::optional<file_error> tst_page_writer::write_in_place(const QString& in, const QString& out) {
    output_seam::refuse_new_files = true;
    auto error =
        write_page(in, out, html_version::html401, break_kind::preformatted, design_colors, "t");
    output_seam::refuse_new_files = false;
    return error;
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
    write_file(path("in.txt"), QByteArray(input_size, 'a'));
    write_file(path("out.htm"), "old page");
    std::optional<file_error> error;
    {
        testing::file_size_limit small(limit);
        error = write_page(path("in.txt"), path("out.htm"), html_version::html401,
                           break_kind::markers, design_colors, "");
    }
    QVERIFY(error);
    QCOMPARE(error->role, file_role::output);
    QCOMPARE(error->reason, file_reason::file_too_large);
    QCOMPARE(error->path, path("out.htm"));
    QCOMPARE(error->old, old_file::unchanged);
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
    QTest::newRow("name too long") << QString(300, 'n') << file_reason::name_too_long;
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
    QCOMPARE(error->old, old_file::none);  // no file stood there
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

void tst_page_writer::empty_chunks_are_no_lines() {
    QList<QByteArray> lines;
    line_splitter s;
    auto on_line = [&](QByteArrayView l) { lines.append(l.toByteArray()); };
    s.feed(QByteArray(), on_line);  // a null array: no data pointer at all
    s.feed(QByteArrayView(), on_line);
    s.feed("a\r", on_line);
    s.feed(QByteArray(), on_line);
    s.feed("\nb", on_line);
    s.finish(on_line);
    QCOMPARE(lines, (QList<QByteArray>{"a", "b"}));
}

void tst_page_writer::errno_values_name_their_reason_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<file_reason>("reason");
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << file_reason::name_too_long;
    QTest::newRow("EROFS") << EROFS << file_reason::read_only;
    QTest::newRow("EACCES") << EACCES << file_reason::no_permission;
    QTest::newRow("EPERM") << EPERM << file_reason::no_permission;
    QTest::newRow("ENOSPC") << ENOSPC << file_reason::disk_full;
    QTest::newRow("EDQUOT") << EDQUOT << file_reason::disk_full;
    QTest::newRow("EFBIG") << EFBIG << file_reason::file_too_large;
    QTest::newRow("EIO") << EIO << file_reason::io_error;
    QTest::newRow("something else") << EINVAL << file_reason::cannot_write;
}

void tst_page_writer::errno_values_name_their_reason() {
    QFETCH(int, error);
    QFETCH(file_reason, reason);
    QCOMPARE(reason_for_errno(error, file_reason::cannot_write), reason);
}

void tst_page_writer::in_place_write_succeeds_data() {
    QTest::addColumn<bool>("same_file");
    QTest::newRow("page beside the text") << false;
    QTest::newRow("page over its own text") << true;
}

void tst_page_writer::in_place_write_succeeds() {
    QFETCH(bool, same_file);
    write_file(path("in.txt"), "one\r\ntwo\r\n");
    write_file(path("out.htm"), QByteArray(300000, 'z'));  // longer than the page
    const QString out = same_file ? path("in.txt") : path("out.htm");
    QVERIFY(!write_in_place(path("in.txt"), out));
    const QByteArray page = read_file(out);
    QVERIFY(page.startsWith("<!DOCTYPE HTML PUBLIC"));
    QVERIFY(page.endsWith("<pre>\r\none\r\ntwo\r\n</pre></body>\r\n</html>\r\n"));
    QCOMPARE(temp_files(), QStringList());
}

void tst_page_writer::in_place_failure_before_touching_keeps_old_file() {
    const QByteArray old(300000, 'z');
    write_file(path("in.txt"), QByteArray(400000, 'a'));
    write_file(path("out.htm"), old);
    std::optional<file_error> error;
    {
        // Room for the old file, not for the page: found before the old file is opened.
        testing::file_size_limit limit(350000);
        error = write_in_place(path("in.txt"), path("out.htm"));
    }
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::file_too_large);
    QCOMPARE(error->old, old_file::unchanged);
    QCOMPARE(read_file(path("out.htm")), old);
    QCOMPARE(temp_files(), QStringList());
}

void tst_page_writer::in_place_failure_midway_data() {
    QTest::addColumn<int>("limit");  // set once the first megabyte is over the old bytes
    QTest::addColumn<bool>("put_back");
    QTest::newRow("old bytes put back") << 1500000 << true;
    QTest::newRow("limit too small for the old bytes too") << 1000 << false;
}

void tst_page_writer::in_place_failure_midway() {
    QFETCH(int, limit);
    QFETCH(bool, put_back);
    const QByteArray old(300000, 'z');
    write_file(path("in.txt"), QByteArray(3 << 20, 'a'));
    write_file(path("out.htm"), old);
    testing::file_size_limit size_limit;
    output_seam::before_in_place_piece = [&](qint64 offset) {
        if (offset > 0) size_limit.lower(limit);
    };
    const auto error = write_in_place(path("in.txt"), path("out.htm"));
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::file_too_large);
    if (put_back) {
        QCOMPARE(error->old, old_file::unchanged);
        QCOMPARE(read_file(path("out.htm")), old);
        QCOMPARE(temp_files(), QStringList());
    } else {
        // Where the old bytes are is said, and they are there.
        QCOMPARE(error->old, old_file::lost);
        QCOMPARE(QFileInfo(error->kept_at).absolutePath(), temp_->path());
        QCOMPARE(read_file(error->kept_at), old);
        QCOMPARE(temp_files(), QStringList{QFileInfo(error->kept_at).fileName()});
    }
}

QTEST_GUILESS_MAIN(tst_page_writer)
#include "tst_page_writer.moc"
