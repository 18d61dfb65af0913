/*
 * Turns text files into pages on a real file system and checks the bytes on disk, the report and
 * the error that comes back. Most cases put in.txt into a folder that init makes afresh, call
 * write_page for out.htm and look at the page and at what else lies in the folders. Others feed
 * the parts directly, such as the line splitter, the transcoder and the page builder, in pieces
 * cut at many places, since the result must not depend on where a chunk ends. Hooks and a file
 * size limit bring faults and stops at chosen moments. The cases share two environment variables,
 * which init sets and cleanup removes.
 */
#include "core/output/safe_output.h"
#include "core/page/body_chunks.h"
#include "core/page/page_writer.h"
#include "core/text/cp932.h"
#include "core/text/line_splitter.h"
#include "core/text/transcode.h"
#include "core/work/parallel.h"
#include "core/work/work_progress.h"
#include "file_size_limit.h"
#include "page_checkers.h"
#include "page_from_lines.h"
#include "test_files.h"
#include "text_bytes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <random>

using namespace norvale;
using namespace norvale::testing;

namespace {

// In the order the body tag takes them: bgcolor, text, link, vlink, alink.
const std::array<QByteArray, 5> design_colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};

// The body of a marker-style HTML 4.01 page, the part that comes from the text.
QByteArray body_of(const QByteArray& page) {
    // The first quote, bracket and CR LF after the body tag's start close that tag; the 4 steps
    // over them. The end is sought from the back, as the text may hold a closing body tag of its
    // own. XHTML 1.0 pages work too, and a preformatted page keeps its pre tags in the result.
    // HTML5 pages do not, for their body tag has no attributes to search for.
    const qsizetype start = page.indexOf("\">\r\n", page.indexOf("<body ")) + 4;
    return page.mid(start, page.lastIndexOf("</body>") - start);
}

// The lines are copied, so they stay good after the call that hands them over. finish gives out a
// last line that no break has ended.
QList<QByteArray> split_all(const QByteArray& text) {
    QList<QByteArray> lines;
    line_splitter s;
    auto on_line = [&](QByteArrayView l) { lines.append(l.toByteArray()); };
    s.feed(text, on_line);
    s.finish(on_line);
    return lines;
}

const QByteArray bom8 = "\xEF\xBB\xBF";
const QByteArray bom16le = "\xFF\xFE";
const QByteArray bom16be = "\xFE\xFF";
}  // namespace

Q_DECLARE_METATYPE(file_reason)
Q_DECLARE_METATYPE(html_version)
Q_DECLARE_METATYPE(break_kind)
Q_DECLARE_METATYPE(text_encoding)
Q_DECLARE_METATYPE(markup_handling)

// Writing in place, its backups, locks, the temporary folder, owners, extended attributes
// and names at the very limit are the POSIX output's: the output for systems without POSIX
// calls (NORVALE_QT_OUTPUT) writes a new file beside the old one with QSaveFile only.
#ifdef NORVALE_QT_OUTPUT
#define NORVALE_POSIX_OUTPUT_ONLY() QSKIP("the output through QSaveFile has no such part")
#else
#define NORVALE_POSIX_OUTPUT_ONLY()
#endif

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
    void texts_in_other_encodings_data();
    void texts_in_other_encodings();
    void title_from_a_transcoded_first_line_data();
    void title_from_a_transcoded_first_line();
    void long_first_line_reaches_the_title_data();
    void long_first_line_reaches_the_title();
    void long_first_line_with_ruby_reaches_the_title_data();
    void long_first_line_with_ruby_reaches_the_title();
    void utf8_page_equals_the_code_page_932_page_data();
    void utf8_page_equals_the_code_page_932_page();
    void markup_shown_as_text_data();
    void markup_shown_as_text();
    void unreadable_parts_are_reported_data();
    void unreadable_parts_are_reported();
    void code_page_932_check_agrees_with_decoding();
    void text_split_anywhere_gives_the_same_page();
    void transcoding_split_anywhere_gives_the_same_bytes_data();
    void transcoding_split_anywhere_gives_the_same_bytes();
    void characters_across_chunk_ends_data();
    void characters_across_chunk_ends();
    void hidden_markup_is_found_whatever_the_chunks_data();
    void hidden_markup_is_found_whatever_the_chunks();
    void long_ascii_start_is_judged_again_data();
    void long_ascii_start_is_judged_again();
    void halves_on_two_threads_give_the_same_bytes_data();
    void halves_on_two_threads_give_the_same_bytes();
    void empty_chunks_are_no_lines();
    void errno_values_name_their_reason_data();
    void errno_values_name_their_reason();
    void in_place_write_succeeds_data();
    void in_place_write_succeeds();
    void in_place_failure_before_touching_keeps_old_file();
    void in_place_failure_midway_data();
    void in_place_failure_midway();
    void in_place_backup_is_named_before_the_first_byte();
    void in_place_second_writer_is_refused();
    void replacing_keeps_owner_mode_and_attributes();
    void replacing_keeps_the_access_list();
    void page_with_several_names_is_written_in_place();
    void longest_names_can_be_replaced();
    void first_failed_write_ends_the_reading();
    void stop_request_ends_the_reading();
    void a_stop_at_the_last_moment_data();
    void a_stop_at_the_last_moment();
    void faults_of_a_work_folder_are_told_as_its_own_data();
    void faults_of_a_work_folder_are_told_as_its_own();
    void text_that_keeps_growing_is_stopped();
    void links_in_a_shared_folder_data();
    void links_in_a_shared_folder();

private:
    // In place: the folder refuses new files, and the page is built in temp_ instead.
    // before_piece is called before each piece written over the old file.
    std::optional<file_error> write_in_place(const QString& in, const QString& out,
                                             std::function<void(qint64)> before_piece = {});
    QStringList temp_files() const { return QDir(temp_->path()).entryList(QDir::Files); }
    // The backups, without the notes beside them that name their pages.
    QStringList backups() const {
        // Keeps names that end in a dash and six more characters. A name ending in -abc123 passes;
        // its note, ending in -abc123.page, does not, because the seventh character from its end
        // is the 2 and no dash.
        return QDir(backup_folder()).entryList(QDir::Files).filter(QRegularExpression("-......$"));
    }
    // Everything in the backup folder, notes too.
    QStringList backup_folder_files() const { return QDir(backup_folder()).entryList(QDir::Files); }
    // Hidden files count too, so that a leftover with a dot in front is seen. The list comes
    // sorted by name, which is why the cases can compare it with in.txt, out.htm in that order.
    QStringList files() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<QTemporaryDir> dir_;    // fresh for every case
    std::unique_ptr<QTemporaryDir> temp_;   // the system's temporary folder for the case
    std::unique_ptr<QTemporaryDir> state_;  // the user's state folder, where backups go
    QString path(const QString& name) const { return dir_->filePath(name); }
};

// Qt Test calls this before each test function and again before each row of its data, so no row
// sees the files of another.
void tst_page_writer::init() {
    // QTemporaryDir makes its folders where TMPDIR points. Without this the new folders would go
    // wherever the surrounding environment says.
    qunsetenv("TMPDIR");
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    state_ = std::make_unique<QTemporaryDir>();
    QVERIFY(state_->isValid());
    // Set once all three folders exist, so that none of them is made inside another. From here on
    // the writer's temporary files and its backups land in folders the case can list.
    qputenv("TMPDIR", QFile::encodeName(temp_->path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_->path()));
}

// Both variables are removed, not put back to what they were before the run. The folders stay
// until the next init replaces them or the test object goes.
void tst_page_writer::cleanup() {
    qunsetenv("TMPDIR");
    qunsetenv("XDG_STATE_HOME");
}

std::optional<file_error> tst_page_writer::write_in_place(
    const QString& in, const QString& out, std::function<void(qint64)> before_piece) {
    output_hooks hooks;
    // The hook stands in for a folder that takes no new files. Taking the write permission away
    // would not do: root may write all the same, and some cases here need root.
    hooks.refuse_new_files = true;
    // Called with the offset of the piece about to be written, 0 for the first. The cases use it
    // to look at the backup folder or to lower the size limit in the middle of the copying.
    hooks.before_in_place_piece = std::move(before_piece);
    return write_page(in, out, html_version::html401, break_kind::preformatted, design_colors, "t",
                      nullptr, nullptr, markup_handling::as_markup, hooks);
}

// Each row gives a text, the line read_first_line must find and the body of the page. A final
// break ends a line and starts none, so the first two rows have the same body.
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
    // Only CR followed by LF is one break. Here the LF ends the first line and the CR ends an
    // empty one, so three lines reach the page.
    QTest::newRow("lf cr is two breaks")
        << QByteArray("a\n\rb") << QByteArray("a") << QByteArray("a<br>\r\n<br>\r\nb<br>\r\n");
    QTest::newRow("empty lines inside") << QByteArray("a\r\n\r\n\r\nb\r\n") << QByteArray("a")
                                        << QByteArray("a<br>\r\n<br>\r\n<br>\r\nb<br>\r\n");
    QTest::newRow("empty first line")
        << QByteArray("\r\nx") << QByteArray() << QByteArray("<br>\r\nx<br>\r\n");
    // No bytes, no lines: the body is empty, without even a marker. A file holding a single break
    // would give one empty line.
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
    // The lengths are given because a literal alone would end at its first NUL: 3 bytes of text, 4
    // of marker and 2 of line break make 9.
    QTest::newRow("nul bytes pass through")
        << QByteArray("a\0b\r\n", 5) << QByteArray("a\0b", 3) << QByteArray("a\0b<br>\r\n", 9);
    QTest::newRow("invalid sequence passes through")
        << QByteArray("\xFF\x81\r\n\xA0") << QByteArray("\xFF\x81")
        << QByteArray("\xFF\x81<br>\r\n\xA0<br>\r\n");
    // Code page 932 has more than one code for some characters, so a trip through Unicode and back
    // could change the bytes. Text already in the code page must not take that trip.
    QTest::newRow("IBM extension bytes unchanged")
        << QByteArray("\xED\x40\xFA\x40\x87\x90") << QByteArray("\xED\x40\xFA\x40\x87\x90")
        << QByteArray("\xED\x40\xFA\x40\x87\x90<br>\r\n");
    // The second byte of this character has the value of an ASCII backslash. It belongs to the
    // character and must not be treated as a sign of its own.
    QTest::newRow("backslash as trail byte")
        << QByteArray("\x95\x5C\r\n") << QByteArray("\x95\x5C") << QByteArray("\x95\x5C<br>\r\n");
}

// The first line is read twice, once by read_first_line alone and once as part of the page, and
// both must split the text alike. The title is fixed, so the rows differ in the body only.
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

// Three pieces with two cuts, at all places: 16 bytes have 17 places to cut, which makes 153
// pairs. Equal cuts make the middle piece empty. The telling cuts fall inside a break: after 3
// bytes the first piece ends in the CR, and the LF that opens the next one must not count as a
// second break.
void tst_page_writer::chunks_split_anywhere_give_the_same_lines() {
    const QByteArray text = "ab\r\n\r\ncd\re\n\rf\r\n\n";
    const QList<QByteArray> whole = split_all(text);
    // The uncut result is checked against a list written by hand first; otherwise the loops would
    // only show that all cuts are wrong in the same way.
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

// The text has to be read to its end before the page takes its place. A writer that emptied the
// output on opening it would lose the text it still has to read.
void tst_page_writer::same_file_in_and_out_replaces_the_text() {
    write_file(path("memo.txt"), "one\r\ntwo\r\n");
    QVERIFY(!write_page(path("memo.txt"), path("memo.txt"), html_version::html401,
                        break_kind::preformatted, design_colors, "one"));
    const QByteArray page = read_file(path("memo.txt"));
    QVERIFY(page.contains("<pre>\r\none\r\ntwo\r\n</pre></body>\r\n"));
}

// The old page is far longer than the new one, so any of it left behind the new end would show as
// a z. Neither the head nor the text of this page has that letter.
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
    // The large page runs into the limit while it is being written, with most of the text still to
    // come.
    QTest::newRow("large page") << 256 * 1024 << 64 * 1024;
    // The head alone is longer than 100 bytes, but the whole page is small enough to wait in a
    // buffer. The fault may then come up as late as the last flush, and it must still be reported
    // and not taken for success.
    QTest::newRow("page smaller than a write buffer") << 1 << 100;
}

void tst_page_writer::write_failure_leaves_old_output_intact() {
    QFETCH(int, input_size);
    QFETCH(int, limit);
    write_file(path("in.txt"), QByteArray(input_size, 'a'));
    write_file(path("out.htm"), "old page");
    std::optional<file_error> error;
    {
        // Declared in a block of its own so that the limit ends with the call; both files were
        // written before it began.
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
    // The empty path is handed to the writer as it is, and counts as a file that is not there.
    QTest::newRow("empty path") << "" << file_reason::not_found;
    // 300 bytes in one name, where common file systems allow 255.
    QTest::newRow("name too long") << QString(300, 'n') << file_reason::name_too_long;
    // 2100 times two characters are 4200, more than the 4096 bytes Linux takes for a path. Each
    // single name is one letter long, so the length of the whole is the one thing wrong.
    QTest::newRow("path longer than the system takes")
        << QString("d/").repeated(2100) + "out.htm" << file_reason::path_too_long;
    // A device node of the case's own (like /dev/null): a writer that replaced it would
    // break only the case, not the system's /dev/null for every later test.
    QTest::newRow("device in the way") << "null-device" << file_reason::not_a_file;
}

void tst_page_writer::output_that_cannot_be_created() {
    QFETCH(QString, output);
    QFETCH(file_reason, reason);
    write_file(path("in.txt"), "x\r\n");
    QVERIFY(QDir(dir_->path()).mkpath("a-folder"));
    // Major 1, minor 3 is the null device on Linux. The node is made for its own row alone, so the
    // other rows run without root.
    if (output == "null-device" &&
        ::mknod(QFile::encodeName(path(output)).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        QSKIP("a device node of its own needs root");
    }
    // An empty output stays empty. Joined to the folder it would name the folder itself, and the
    // case would test another fault than the one meant.
    const QString out = output.isEmpty() || output.startsWith('/') ? output : path(output);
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
    // Opening a fifo to read waits until someone opens it to write, and nobody does here; reading
    // the device in the next row would never come to an end. Both have to be recognised before any
    // reading starts, or the test hangs.
    QTest::newRow("fifo") << "a-fifo" << file_reason::not_a_file;
    QTest::newRow("device") << "/dev/zero" << file_reason::not_a_file;
    // テスト.txt in Shift_JIS, as the file system holds it: the name decodes with U+FFFD.
    QTest::newRow("name that is not utf-8")
        << QFile::decodeName("\x83\x65\x83\x58\x83\x67.txt") << file_reason::name_unreadable;
}

void tst_page_writer::inputs_that_are_not_regular_files() {
    QFETCH(QString, input);
    QFETCH(file_reason, reason);
    QVERIFY(QDir(dir_->path()).mkpath("a-folder"));
    if (!QFile::exists(path("a-fifo"))) {
        QCOMPARE(mkfifo(QFile::encodeName(path("a-fifo")).constData(), 0600), 0);
    }
    // The bytes go to open directly because a QString cannot carry them: they decode to U+FFFD,
    // and the path made from the table no longer names this file. The file exists all the same, so
    // the reason has to be that its name is unreadable, not that nothing was found.
    const QByteArray sjis_name = QFile::encodeName(dir_->path()) + "/\x83\x65\x83\x58\x83\x67.txt";
    const int fd = ::open(sjis_name.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    const QString in = input.isEmpty() || input.startsWith('/') ? input : path(input);
    // The quick check, the reading of the first line and the writing of a page are three ways to
    // the same input, and all must turn it down. The last must also leave no page behind.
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

// An empty file is a file; a folder, a missing name and a null path are not.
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
    // An empty piece between the CR and the LF must not make the splitter forget the CR. If it
    // did, the LF would end a line of its own and an empty line would stand between a and b.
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
    // An errno without a reason of its own gives the fallback handed in as the second argument,
    // here cannot_write.
    QTest::newRow("something else") << EINVAL << file_reason::cannot_write;
}

void tst_page_writer::errno_values_name_their_reason() {
    QFETCH(int, error);
    QFETCH(file_reason, reason);
    // The fallback differs from the reasons expected in the other rows, so a value that fell
    // through to it by mistake would be noticed.
    QCOMPARE(reason_for_errno(error, file_reason::cannot_write), reason);
}

void tst_page_writer::in_place_write_succeeds_data() {
    QTest::addColumn<bool>("same_file");
    QTest::newRow("page beside the text") << false;
    QTest::newRow("page over its own text") << true;
}

// The page is built in the temporary folder first and then copied over the output, which is what
// lets a text be overwritten by its own page. The built page must be gone from the temporary
// folder afterwards.
void tst_page_writer::in_place_write_succeeds() {
    NORVALE_POSIX_OUTPUT_ONLY();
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

// The fault comes while the page is being built, when nothing of the old file has been touched:
// 300000 old bytes fit under the limit of 350000, while 400000 letters and a head do not.
void tst_page_writer::in_place_failure_before_touching_keeps_old_file() {
    NORVALE_POSIX_OUTPUT_ONLY();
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
    // The page has over 3 MiB, so a later piece must pass 1500000 bytes. The 300000 old bytes fit
    // below that and can be written back over the damage.
    QTest::newRow("old bytes put back") << 1500000 << true;
    // With 1000 bytes allowed, neither the rest of the page nor the old 300000 bytes can be
    // written. The backup is then the one whole copy of the old page, and it has to stay.
    QTest::newRow("limit too small for the old bytes too") << 1000 << false;
}

// One fault in the middle of the copying, with two ways out: the old bytes are put back and
// nothing is left over, or the page is lost and the error says where the backup lies.
void tst_page_writer::in_place_failure_midway() {
    NORVALE_POSIX_OUTPUT_ONLY();
    QFETCH(int, limit);
    QFETCH(bool, put_back);
    const QByteArray old(300000, 'z');
    write_file(path("in.txt"), QByteArray(3 << 20, 'a'));
    write_file(path("out.htm"), old);
    testing::file_size_limit size_limit;
    const auto error = write_in_place(path("in.txt"), path("out.htm"), [&](qint64 offset) {
        // Offset 0 is let through. By the first call past it the page in the temporary folder and
        // the backup are complete, so the copying over the old file is the one step that meets the
        // lowered limit.
        if (offset > 0) size_limit.lower(limit);
    });
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::file_too_large);
    if (put_back) {
        QCOMPARE(error->old, old_file::unchanged);
        QCOMPARE(read_file(path("out.htm")), old);
        QCOMPARE(temp_files(), QStringList());
        QCOMPARE(backup_folder_files(), QStringList());
    } else {
        // Where the old bytes are is said, and they are there.
        QCOMPARE(error->old, old_file::lost);
        QCOMPARE(QFileInfo(error->kept_at).absolutePath(), backup_folder());
        QVERIFY(QFileInfo(error->kept_at).fileName().startsWith("out.htm.norvale-backup-"));
        QCOMPARE(read_file(error->kept_at), old);
        // Exactly one backup stays, the one the error names. The note beside it is not counted
        // here, but the page built in the temporary folder must be gone in this case too.
        QCOMPARE(backups(), QStringList{QFileInfo(error->kept_at).fileName()});
        QCOMPARE(temp_files(), QStringList());
    }
}

void tst_page_writer::in_place_backup_is_named_before_the_first_byte() {
    NORVALE_POSIX_OUTPUT_ONLY();
    const QByteArray old(300000, 'z');
    write_file(path("in.txt"), QByteArray(3 << 20, 'a'));
    write_file(path("out.htm"), old);
    // A kill from here on must find the old bytes under a name, flushed.
    QStringList seen;
    // The hook only gathers what it sees and the checks come later. A failing QVERIFY returns from
    // the function it stands in, which inside the lambda would not end the test.
    QByteArray kept;
    QVERIFY(!write_in_place(path("in.txt"), path("out.htm"), [&](qint64 offset) {
        if (offset != 0) return;
        seen = backup_folder_files();
        // The size is looked at first so that seen[0] exists. The names are sorted, and the
        // backup's name is the start of its note's name, so the backup comes first.
        if (seen.size() == 2) kept = read_file(backup_folder() + '/' + seen[0]);
    }));
    QCOMPARE(seen.size(), 2);  // the backup and its note
    QVERIFY(seen[0].startsWith("out.htm.norvale-backup-"));
    QCOMPARE(seen[1], seen[0] + ".page");
    QCOMPARE(kept, old);
    QCOMPARE(backup_folder_files(), QStringList());  // gone once the page is on disk
    QVERIFY(read_file(path("out.htm")).endsWith("</html>\r\n"));
}

// The writer must give up at once. If it waited for the lock, the test would never end, because
// the holder lets go only after the call returns.
void tst_page_writer::in_place_second_writer_is_refused() {
    NORVALE_POSIX_OUTPUT_ONLY();
    write_file(path("in.txt"), "new");
    write_file(path("out.htm"), "old page");
    // Another writer holds the page: its copy and ours must not interleave.
    const int other = ::open(QFile::encodeName(path("out.htm")).constData(), O_RDWR);
    QVERIFY(other >= 0);
    // A flock belongs to the open file description, not to the process, so the writer's own open
    // of the same page conflicts with this one although both run in one process. Closing other
    // releases the lock.
    QCOMPARE(::flock(other, LOCK_EX), 0);
    const auto error = write_in_place(path("in.txt"), path("out.htm"));
    ::close(other);
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::busy);
    QCOMPARE(error->old, old_file::unchanged);
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(backup_folder_files(), QStringList());
}

// Replacing a page puts a new file under the old name, and a new file starts with the user's own
// owner, a default mode and no attributes. The writer has to carry these over from the old file.
void tst_page_writer::replacing_keeps_owner_mode_and_attributes() {
    NORVALE_POSIX_OUTPUT_ONLY();
    write_file(path("in.txt"), "new");
    write_file(path("out.htm"), "old page");
    const QByteArray out = QFile::encodeName(path("out.htm"));
    // Set explicitly so that the mode differs from the usual modes of new files; a lost mode would
    // show.
    QCOMPARE(::chmod(out.constData(), 0640), 0);
    const bool root = geteuid() == 0;
    // Giving a file away needs root, so the owner is checked in runs as root and left out in
    // others.
    if (root) QCOMPARE(::chown(out.constData(), 65534, 65534), 0);  // another user's file
    // Some file systems take no user attributes. The result is kept, so that the later check is
    // made just where the attribute could be set. The 4 is the length of the value without its
    // closing NUL.
    const bool attributes = ::setxattr(out.constData(), "user.norvale", "kept", 4, 0) == 0;
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, ""));
    struct stat st {};
    QCOMPARE(::stat(out.constData(), &st), 0);
    // The mask drops the bits for the kind of file and keeps the permissions with the setuid,
    // setgid and sticky bits.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    if (root) {
        QCOMPARE(st.st_uid, uid_t(65534));
        QCOMPARE(st.st_gid, gid_t(65534));
    }
    if (attributes) {
        // Filled with zeros because getxattr adds no NUL: the four bytes it writes are followed by
        // one from here, and the QByteArray made from the buffer ends where it should.
        char value[16] = {};
        QCOMPARE(::getxattr(out.constData(), "user.norvale", value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    }
    QVERIFY(read_file(path("out.htm")).contains("new<br>"));
    QCOMPARE(files(), (QStringList{"in.txt", "out.htm"}));
}

// An access list grants rights beyond owner, group and others, so copying the mode alone would
// lose the entry for nobody. The whole list is compared as getfacl prints it before and after.
void tst_page_writer::replacing_keeps_the_access_list() {
    NORVALE_POSIX_OUTPUT_ONLY();
    if (QStandardPaths::findExecutable("setfacl").isEmpty()) QSKIP("setfacl is not installed");
    write_file(path("in.txt"), "new");
    write_file(path("out.htm"), "old page");
    // Runs a tool on the page and returns what it printed. setfacl prints nothing when it
    // succeeds, so a failure needs a text of its own to be told from that.
    auto acl = [&](const QStringList& args) {
        QProcess tool;
        tool.start(args[0], args.mid(1) << path("out.htm"));
        tool.waitForFinished();
        return tool.exitCode() == 0 ? tool.readAllStandardOutput() : QByteArray("<failed>");
    };
    if (acl({"setfacl", "-m", "u:nobody:rw"}) == "<failed>") QSKIP("no ACLs on this file system");
    // The options leave out the header and keep the path absolute, so the output holds the entries
    // alone and can be compared as a whole.
    const QByteArray before = acl({"getfacl", "-cp"});
    QVERIFY(before.contains("user:nobody:rw-"));
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, ""));
    QCOMPARE(acl({"getfacl", "-cp"}), before);
}

// A hard link gives one file two names. A new file renamed over out.htm would leave other.htm with
// the old page, so the writer has to write into the file itself, without being told to by a hook.
// The same inode afterwards, and the new page under both names, show that it did.
void tst_page_writer::page_with_several_names_is_written_in_place() {
    NORVALE_POSIX_OUTPUT_ONLY();
    write_file(path("in.txt"), "new");
    write_file(path("out.htm"), "old page");
    const QByteArray out = QFile::encodeName(path("out.htm"));
    QCOMPARE(::link(out.constData(), QFile::encodeName(path("other.htm")).constData()), 0);
    struct stat before {
    }, after{};
    QCOMPARE(::stat(out.constData(), &before), 0);
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, ""));
    QCOMPARE(::stat(out.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(read_file(path("out.htm")).contains("new<br>"));
    QCOMPARE(read_file(path("other.htm")), read_file(path("out.htm")));
    // The way through the backup was taken here too, and a success must leave neither a backup nor
    // a built page.
    QCOMPARE(backup_folder_files(), QStringList());
    QCOMPARE(temp_files(), QStringList());
}

// A temporary file beside the page cannot be named by adding to the page's full name, since 249
// bytes and an ending of seven make 256. The page must be replaced nevertheless, with no other
// file left in the folder.
void tst_page_writer::longest_names_can_be_replaced() {
    NORVALE_POSIX_OUTPUT_ONLY();
    // 83 kana are 249 bytes: with a temporary ending of seven it would pass 255.
    const QString name = QString(83, QChar(0x3042));
    // Shows that the name really is as long as the case needs, three bytes to each kana. Under
    // another encoding of file names the rest would pass without touching the limit.
    QCOMPARE(QFile::encodeName(name).size(), 249);
    write_file(path("in.txt"), "new");
    write_file(path(name), "old page");
    QVERIFY(!write_page(path("in.txt"), path(name), html_version::html401, break_kind::markers,
                        design_colors, ""));
    QVERIFY(read_file(path(name)).contains("new<br>"));
    QCOMPARE(files(), (QStringList{"in.txt", name}));
}

// Reading and writing overlap, so a failed write is noticed with some chunks already read ahead.
// The test bounds how many: a writer that noticed at the end alone would read all 20 MiB for
// nothing.
void tst_page_writer::first_failed_write_ends_the_reading() {
    write_file(path("in.txt"), QByteArray(5 * (4 << 20), 'a'));
    // Atomic, so that the count holds whichever thread calls the hook.
    std::atomic<int> chunks{0};
    work_hooks hooks;
    hooks.after_chunk = [&] { ++chunks; };
    work_progress progress(hooks);
    std::optional<file_error> error;
    {
        testing::file_size_limit small(64 * 1024);
        error = write_page(path("in.txt"), path("out.htm"), html_version::html401,
                           break_kind::markers, design_colors, "", &progress);
    }
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::file_too_large);
    // The first chunk's page did not fit: the reading ended within the pages that may be on
    // their way to be written (two) after it, not at the text's end, some ten chunks on.
    QVERIFY(chunks.load() <= 3);
}

void tst_page_writer::a_stop_at_the_last_moment_data() {
    QTest::addColumn<bool>("saving");  // the stop comes once the page is being saved
    // The stop falls after the last check for one, yet before the page is saved. It is granted, so
    // the start of saving has to take notice of it as well.
    QTest::newRow("after the last look at a stop, before saving") << false;
    // Once saving has begun the page will be written, so the stop must be refused. Granting it
    // would tell the user that nothing was saved while the new page is there.
    QTest::newRow("once saving has begun") << true;
}

// What request_stop answers and what is on disk must agree: granted means the old page and the
// error cancelled, refused means the new page and no error.
void tst_page_writer::a_stop_at_the_last_moment() {
    QFETCH(bool, saving);
    write_file(path("in.txt"), "new\r\n");
    write_file(path("out.htm"), "old page");
    // The progress object is made from the hooks, and the hook calls the progress object, so
    // neither can come first. The pointer closes the circle and is set before write_page can run
    // the hook.
    work_progress* self = nullptr;
    bool granted = false;
    auto stop = [&] { granted = self->request_stop(); };
    work_hooks hooks;
    (saving ? hooks.before_commit : hooks.after_last_stop_check) = stop;
    work_progress progress(hooks);
    self = &progress;
    const auto error = write_page(path("in.txt"), path("out.htm"), html_version::html401,
                                  break_kind::markers, design_colors, "", &progress);
    // A stop granted is a page never saved; once saving has begun, none is granted.
    QCOMPARE(granted, !saving);
    if (saving) {
        QVERIFY(!error);
        QVERIFY(read_file(path("out.htm")).endsWith("new<br>\r\n</body>\r\n</html>\r\n"));
    } else {
        QVERIFY(error);
        QCOMPARE(error->reason, file_reason::cancelled);
        QCOMPARE(error->old, old_file::unchanged);
        QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    }
    // Either way the folder holds the two files it began with, and no unfinished page.
    QCOMPARE(files(), (QStringList{"in.txt", "out.htm"}));
}

// The stop is asked for inside the hook of the second chunk. The count must stay at exactly 2, a
// sharper bound than for a failed write, where chunks read ahead are allowed.
void tst_page_writer::stop_request_ends_the_reading() {
    write_file(path("in.txt"), QByteArray(5 * (4 << 20), 'a'));
    write_file(path("out.htm"), "old page");
    std::atomic<int> chunks{0};
    work_hooks hooks;
    // Filled in after the progress object exists; the hook holds it by reference and so sees the
    // later value.
    work_progress* stopped = nullptr;
    hooks.after_chunk = [&] {
        if (++chunks == 2) stopped->request_stop();
    };
    work_progress progress(hooks);
    stopped = &progress;
    const auto error = write_page(path("in.txt"), path("out.htm"), html_version::html401,
                                  break_kind::markers, design_colors, "", &progress);
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::cancelled);
    QCOMPARE(chunks.load(), 2);  // nothing more was read once the stop was seen
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
}

// An empty field leaves the variable as init set it, so each row spoils one folder. The temporary
// folder is simply missing; the backup folder would have to be made below a-file, which is a
// regular file. That stops root too, where missing permissions would not.
void tst_page_writer::faults_of_a_work_folder_are_told_as_its_own_data() {
    QTest::addColumn<QString>("tmpdir");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("blamed");
    QTest::newRow("temporary folder missing") << "no-tmp"
                                              << ""
                                              << "no-tmp";
    QTest::newRow("backup folder cannot be made") << ""
                                                  << "a-file"
                                                  << "a-file/norvale/backup";
}

// The error must keep two things apart: path is still the page the user asked for, while
// work_folder names the folder at fault. Without the second, the page's own folder would seem to
// blame.
void tst_page_writer::faults_of_a_work_folder_are_told_as_its_own() {
    NORVALE_POSIX_OUTPUT_ONLY();
    QFETCH(QString, tmpdir);
    QFETCH(QString, state);
    QFETCH(QString, blamed);
    write_file(path("in.txt"), "new");
    write_file(path("out.htm"), "old page");
    write_file(path("a-file"), "");
    // Overrides what init set for this row; cleanup removes the variable, so no other case is
    // touched.
    if (!tmpdir.isEmpty()) qputenv("TMPDIR", QFile::encodeName(path(tmpdir)));
    if (!state.isEmpty()) qputenv("XDG_STATE_HOME", QFile::encodeName(path(state)));
    const auto error = write_in_place(path("in.txt"), path("out.htm"));
    QVERIFY(error);
    QCOMPARE(error->role, file_role::output);
    QCOMPARE(error->path, path("out.htm"));
    QCOMPARE(error->work_folder, path(blamed));
    QCOMPARE(error->old, old_file::unchanged);
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
}

void tst_page_writer::text_that_keeps_growing_is_stopped() {
    // Each chunk read is followed by more growth than a chunk: the reading never finds
    // the end.
    write_file(path("in.txt"), QByteArray(8 << 20, 'a'));
    write_file(path("out.htm"), "old page");
    // Another program writes on at the end, faster than the page is made.
    QFile more(path("in.txt"));
    QVERIFY(more.open(QIODevice::Append));
    // 16 MiB are added for each chunk read, while a chunk is a fraction of that. The end of the
    // text moves away faster than the reading comes nearer.
    const QByteArray piece(16 << 20, 'b');
    work_hooks hooks;
    // Growing from the hook ties the growth to the reading, so the race has the same outcome on
    // fast and slow machines. A writer that went on reading would fill the disk.
    hooks.after_chunk = [&] {
        more.write(piece);
        // Without the flush part of the piece could stay in QFile's buffer, where the writer
        // cannot see it.
        more.flush();
    };
    work_progress progress(hooks);
    const auto error = write_page(path("in.txt"), path("out.htm"), html_version::html401,
                                  break_kind::markers, design_colors, "", &progress);
    QVERIFY(error);
    QCOMPARE(error->role, file_role::input);
    // The fault lies with the input, so the role is input although a page was being written, and
    // the old page must be untouched.
    QCOMPARE(error->reason, file_reason::kept_growing);
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(files(), (QStringList{"in.txt", "out.htm"}));
}

// A link is refused when three things come together: its folder is sticky, others may write to
// that folder, and the link belongs neither to the user nor to the folder's owner. Each row that
// is followed lacks one of them. In a folder such as /tmp anyone could otherwise lead the user's
// page over a file of the user's.
void tst_page_writer::links_in_a_shared_folder_data() {
    QTest::addColumn<bool>("others_link");    // the link belongs to nobody, not to the user
    QTest::addColumn<mode_t>("folder_mode");  // of the folder that holds the link
    QTest::addColumn<bool>("others_folder");  // that folder belongs to nobody
    QTest::addColumn<bool>("target_exists");
    QTest::addColumn<bool>("through_own_link");  // the page path is the user's link to it
    QTest::addColumn<bool>("followed");
    QTest::newRow("another user's link to the user's file")
        << true << mode_t(01777) << false << true << false << false;
    // No file stands at the link's end yet. It must be refused all the same, or the page would be
    // made as a new file at a place somebody else chose.
    QTest::newRow("another user's dangling link")
        << true << mode_t(01777) << false << false << false << false;
    // The path given is the user's own link, which leads to the other user's. Looking at the first
    // link alone would let this through, so each link on the way has to be judged.
    QTest::newRow("another user's link reached through the user's own")
        << true << mode_t(01777) << false << true << true << false;
    QTest::newRow("own link") << false << mode_t(01777) << false << true << false << true;
    QTest::newRow("own dangling link") << false << mode_t(01777) << false << false << false << true;
    // Whoever owns a sticky folder may change what is in it anyway, so the owner's links are
    // followed.
    QTest::newRow("link of the folder's owner")
        << true << mode_t(01777) << true << true << false << true;
    QTest::newRow("another user's link, folder not sticky")
        << true << mode_t(0777) << false << true << false << true;
    // Sticky, but with mode 01755 others cannot write to it, so nobody but the owner could have
    // put the link there. The target is missing here, and the page is made through the link.
    QTest::newRow("another user's link, sticky folder only its owner writes")
        << true << mode_t(01755) << false << false << false << true;
}

// Builds shared/page.htm as a link to mine.htm, gives link and folder the owners and mode of the
// row, and writes through it, or through a second link in front.
void tst_page_writer::links_in_a_shared_folder() {
    QFETCH(bool, others_link);
    QFETCH(mode_t, folder_mode);
    QFETCH(bool, others_folder);
    QFETCH(bool, target_exists);
    QFETCH(bool, through_own_link);
    QFETCH(bool, followed);
    if ((others_link || others_folder) && geteuid() != 0) QSKIP("only root can give a link away");
    write_file(path("in.txt"), "new");
    if (target_exists) write_file(path("mine.htm"), "my own file");
    QVERIFY(QDir(dir_->path()).mkdir("shared"));
    const QByteArray shared = QFile::encodeName(path("shared"));
    const QByteArray link = QFile::encodeName(path("shared/page.htm"));
    const QByteArray target = QFile::encodeName(path("mine.htm"));
    QCOMPARE(::symlink(target.constData(), link.constData()), 0);
    // lchown changes the link itself; chown would follow it and give away mine.htm, and would fail
    // where the link dangles.
    if (others_link) QCOMPARE(::lchown(link.constData(), 65534, 65534), 0);
    if (others_folder) QCOMPARE(::chown(shared.constData(), 65534, 65534), 0);
    // chmod sets the bits exactly, while a mode given to mkdir is cut by the umask.
    QCOMPARE(::chmod(shared.constData(), folder_mode), 0);
    QString out = path("shared/page.htm");
    if (through_own_link) {
        QVERIFY(QFile::link(out, path("own-link.htm")));
        out = path("own-link.htm");
    }

    // Taken after the links are made, so own-link.htm is in the list where there is one.
    const QStringList before = files();
    const auto error = write_page(path("in.txt"), out, html_version::html401, break_kind::markers,
                                  design_colors, "");
    struct stat st {};
    QCOMPARE(::lstat(link.constData(), &st), 0);
    QVERIFY(S_ISLNK(st.st_mode));  // the link stays a link
    // The System filter is needed to list a link that leads nowhere, and Hidden to see a temporary
    // file with a dot in front.
    const QStringList shared_entries =
        QDir(path("shared"))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(shared_entries, QStringList{"page.htm"});
    if (followed) {
        QVERIFY(!error);
        QVERIFY(read_file(path("mine.htm")).contains("new<br>"));
        return;
    }
    QVERIFY(error);
    QCOMPARE(error->role, file_role::output);
    QCOMPARE(error->reason, file_reason::foreign_link);
    // The error tells the whole way: path is what the caller passed, link the one that was
    // refused, which may be another, and link_target where that one leads.
    QCOMPARE(error->path, out);
    QCOMPARE(error->link, path("shared/page.htm"));
    QCOMPARE(error->link_target, path("mine.htm"));
    QCOMPARE(read_file(path("mine.htm")), target_exists ? "my own file" : "<missing>");
    QCOMPARE(files(), before);  // nothing new beside the user's file either
    QCOMPARE(temp_files(), QStringList());
}

// Classic pages are written in Shift_JIS, so texts in other encodings are turned into code page
// 932, and characters it lacks become numeric references. Each row gives the bytes of the text,
// its first line after that and the body.
void tst_page_writer::texts_in_other_encodings_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("first_line");
    QTest::addColumn<QByteArray>("body");
    const QByteArray a = "\x82\xA0";  // あ in code page 932
    const QByteArray a8 = "\xE3\x81\x82";
    QTest::newRow("utf-8 without mark") << a8 + "\r\nb" << a << a + "<br>\r\nb<br>\r\n";
    QTest::newRow("utf-8 mark dropped") << bom8 + a8 << a << a + "<br>\r\n";
    // The b stands in a literal of its own because a hex escape takes all hex digits after it:
    // written together, the FF and the b would be one escape. The malformed byte becomes a
    // reference to U+FFFD, 65533 in decimal.
    QTest::newRow("utf-8 mark, malformed byte inside")
        << bom8 + "a\xFF" + "b" << QByteArray("a&#65533;b") << QByteArray("a&#65533;b<br>\r\n");
    // Three-byte forms are decoded in line; these look like one and are none.
    QTest::newRow("utf-8 mark, overlong form")
        << bom8 + "ab\xE0\x81\x81" + "cd" << QByteArray("ab&#65533;&#65533;&#65533;cd")
        << QByteArray("ab&#65533;&#65533;&#65533;cd<br>\r\n");
    // After ED the second byte may go up to 9F, for A0 and above would spell a surrogate. The lead
    // byte is thus malformed alone and the two after it are strays, so three marks come out, not
    // one.
    QTest::newRow("utf-8 mark, surrogate")
        << bom8 + "ab\xED\xA0\x80" + "cd" << QByteArray("ab&#65533;&#65533;&#65533;cd")
        << QByteArray("ab&#65533;&#65533;&#65533;cd<br>\r\n");
    // E3 81 is a good start of a character that never ends, so the two bytes together give one
    // mark. The whole character before them is what speaks for UTF-8.
    QTest::newRow("utf-8 cut last character")
        << a8 + "\xE3\x81" << a + "&#65533;" << a + "&#65533;<br>\r\n";
    // The second character is U+301C, the wave dash. Code page 932 ties its own wave sign to
    // U+FF5E, so this one has no code there and stays a reference.
    QTest::newRow("utf-8 character the code page lacks")
        << QByteArray("caf\xC3\xA9 \xE3\x80\x9C") << QByteArray("caf&#233; &#12316;")
        << QByteArray("caf&#233; &#12316;<br>\r\n");
    QTest::newRow("utf-8 markup passes as markup")
        << QByteArray("<b>\xE3\x81\x82</b>") << "<b>" + a + "</b>"
        << "<b>" + a + "</b><br>\r\n";
    QTest::newRow("utf-16le") << bom16le + utf16("あ\r\nb", false) << a << a + "<br>\r\nb<br>\r\n";
    QTest::newRow("utf-16be") << bom16be + utf16("あ\r\nb", true) << a << a + "<br>\r\nb<br>\r\n";
    // Breaks have to be sought in 16-bit units; the bytes 0D and 0A can also be halves of other
    // characters.
    QTest::newRow("utf-16 breaks are code units")
        << bom16le + utf16("a\rb\nc\r\n\r\nd", false) << QByteArray("a")
        << QByteArray("a<br>\r\nb<br>\r\nc<br>\r\n<br>\r\nd<br>\r\n");
    // Two code units make one character, so one reference to U+1F600, 128512, must come out and
    // not one for each half.
    QTest::newRow("utf-16 surrogate pair is one character")
        << bom16le + utf16(QString::fromUcs4(U"\U0001F600x"), false) << QByteArray("&#128512;x")
        << QByteArray("&#128512;x<br>\r\n");
    QTest::newRow("utf-16 lone surrogate")
        << bom16le + utf16(QString(QChar(0xD800)) + "x", false) << QByteArray("&#65533;x")
        << QByteArray("&#65533;x<br>\r\n");
    // The last byte has no partner and cannot be a code unit, so it becomes one U+FFFD instead of
    // being dropped.
    QTest::newRow("utf-16 odd length")
        << bom16le + utf16("a", false) + "b" << QByteArray("a&#65533;")
        << QByteArray("a&#65533;<br>\r\n");
    // Everything else passes through byte for byte.
    QTest::newRow("code page 932") << a + "\r\n\x95\x5C" << a << a + "<br>\r\n\x95\x5C<br>\r\n";
    // The first line alone would pass for UTF-8, the second cannot. The judgement is on the whole
    // text, so the first line too keeps its bytes, in the page as in the title.
    QTest::newRow("utf-8 first, then a code page 932 line")
        << a8 + "\r\n" + a << a8 << a8 + "<br>\r\n" + a + "<br>\r\n";
    // The same cut bytes as in an earlier row, but with no whole character before them to speak
    // for UTF-8. They pass through unchanged.
    QTest::newRow("cut character alone") << QByteArray("abc\xE3\x81") << QByteArray("abc\xE3\x81")
                                         << QByteArray("abc\xE3\x81<br>\r\n");
    QTest::newRow("euc-jp") << QByteArray("\xA4\xA2\r\nb") << a << a + "<br>\r\nb<br>\r\n";
    // あいうえおか, ｱ and 丂, which code page 932 lacks.
    const QByteArray kana = "\xA4\xA2\xA4\xA4\xA4\xA6\xA4\xA8\xA4\xAA\xA4\xAB";
    const QByteArray kana932 = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9";
    // 8E announces one half-width katakana and 8F a character of the supplementary set in two more
    // bytes. The first has a single byte in code page 932, the second no code there, hence the
    // reference.
    QTest::newRow("euc-jp half-width katakana and supplementary kanji")
        << kana + "\x8E\xB1\x8F\xB0\xA1" << kana932 + "\xB1&#19970;"
        << kana932 + "\xB1&#19970;<br>\r\n";
    // Three escapes in one text: to kanji, to the Roman set whose backslash is a yen sign, U+00A5
    // or 165, and to half-width katakana, where the digit 1 stands for the byte B1.
    QTest::newRow("iso-2022-jp") << QByteArray("\x1B$B$\"\x1B(B\r\n\x1B(J\\\x1B(I1\x1B(B") << a
                                 << a + "<br>\r\n&#165;\xB1<br>\r\n";
    QTest::newRow("utf-16le without mark")
        << utf16("あ\r\nb", false) << a << a + "<br>\r\nb<br>\r\n";
    QTest::newRow("utf-16be without mark")
        << utf16("あ\r\nb", true) << a << a + "<br>\r\nb<br>\r\n";
    QTest::newRow("ascii") << QByteArray("abc") << QByteArray("abc") << QByteArray("abc<br>\r\n");
    // Four units of four bytes, あ, CR, LF and b. The length is given because the literal is full
    // of NULs.
    const QByteArray a32le("\x42\x30\0\0\r\0\0\0\n\0\0\0b\0\0\0", 16);
    const QByteArray a32be("\0\0\x30\x42\0\0\0\r\0\0\0\n\0\0\0b", 16);
    // This mark begins with the two bytes of the UTF-16 little-endian mark, so the longer one has
    // to be tried first. Otherwise each character would be followed by a NUL.
    QTest::newRow("utf-32le mark")
        << QByteArray("\xFF\xFE\0\0", 4) + a32le << a << a + "<br>\r\nb<br>\r\n";
    QTest::newRow("utf-32be without mark") << a32be << a << a + "<br>\r\nb<br>\r\n";
    // The unit after the mark is far above U+10FFFF, the last code point, so it becomes one
    // U+FFFD; the next unit is read as usual.
    QTest::newRow("utf-32 past unicode")
        << QByteArray("\0\0\xFE\xFF\x7F\0\0\0\0\0\0b", 12) << QByteArray("&#65533;b")
        << QByteArray("&#65533;b<br>\r\n");
    // ① in NEC's row 13, 髙 among the NEC-selected IBM kanji (code page 51932) and among
    // eucJP-ms's IBM extensions: as code page 932 writes them.
    QTest::newRow("euc-jp as windows writes it")
        << QByteArray("\xAD\xA1\xFC\xE2\x8F\xF4\xFB\xA4\xA2")
        << QByteArray("\x87\x40\xFB\xFC\xFB\xFC") + a
        << QByteArray("\x87\x40\xFB\xFC\xFB\xFC") + a + "<br>\r\n";
    QTest::newRow("iso-2022-jp with nec's row 13")
        << QByteArray("\x1B$B-!$\"\x1B(B") << "\x87\x40" + a << "\x87\x40" + a + "<br>\r\n";
}

// The title is taken from the text untrimmed, so one expected line serves for read_first_line and
// for the title in the head.
void tst_page_writer::texts_in_other_encodings() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, first_line);
    QFETCH(QByteArray, body);
    write_file(path("in.txt"), input);
    QCOMPARE(read_first_line(path("in.txt")).line, first_line);
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, page_title::first_line(false)));
    const QByteArray page = read_file(path("out.htm"));
    QCOMPARE(body_of(page), body);
    QVERIFY(page.contains("<title>" + first_line + "</title>"));
}

void tst_page_writer::title_from_a_transcoded_first_line_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("title");
    QTest::newRow("mark before the title") << bom8 + "Title\r\n" << QByteArray("Title");
    // Plain and ideographic spaces are mixed at both ends. Trimming has to know both and go on
    // until neither is left; the character between them must come out in code page 932.
    QTest::newRow("ideographic spaces trimmed")
        << QByteArray("\xE3\x80\x80 \xE9\xA1\x8C \xE3\x80\x80\r\nx") << QByteArray("\x91\xE8");
    QTest::newRow("utf-16 title trimmed")
        << bom16be + utf16("\u3000題\u3000\r\n", true) << QByteArray("\x91\xE8");
    // The first line is sound UTF-8 but the second is not, so nothing is transcoded. The title
    // keeps its three raw bytes and loses the plain space in front.
    QTest::newRow("text that turns out not utf-8: raw title")
        << QByteArray(" \xE3\x81\x82\r\n\x91\xE8") << QByteArray("\xE3\x81\x82");
}

void tst_page_writer::title_from_a_transcoded_first_line() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, title);
    write_file(path("in.txt"), input);
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::xhtml10,
                        break_kind::preformatted, design_colors, page_title::first_line(true)));
    QVERIFY(read_file(path("out.htm")).contains("\r\n<title>" + title + "</title>\r\n"));
}

// Lines longer than the writer holds for a title (a mebibyte): they go into the head in
// pieces, so pieces end inside characters and runs of spaces.
void tst_page_writer::long_first_line_reaches_the_title_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<markup_handling>("markup");
    QTest::addColumn<bool>("trimmed");
    QTest::addColumn<QByteArray>("title");
    // 300000 characters of two bytes, one letter and 300000 more are 1200001 bytes, above the
    // 1048576 held. The single letter shifts the second half to odd offsets, so pieces of an even
    // size would end inside characters there.
    const QByteArray core =
        QByteArray("\x8A\xBF").repeated(300000) + "a" + QByteArray("\x82\xA0").repeated(300000);
    const QByteArray spaced = "  \x81\x40" + core + " \x81\x40 ";
    const auto cp932 = markup_handling::as_markup;
    QTest::newRow("code page 932 as it stands")
        << spaced + "\r\nsecond\r\n"
        << html_version::html401 << cp932 << false << spaced;
    QTest::newRow("code page 932 trimmed") << spaced + "\r\nsecond\r\n"
                                           << html_version::html401 << cp932 << true << core;
    // A run of 70000 spaces inside the title has to stay, and the same run at its end has to go.
    // When a piece ends in spaces the writer cannot know yet which it has, and may decide only
    // when something else follows or the line ends.
    const QByteArray inner = core + QByteArray(70000, ' ') + "x";
    QTest::newRow("spaces across pieces, trimmed")
        << inner + QByteArray(70000, ' ') + "\n"
        << html_version::xhtml10 << cp932 << true << inner;
    // Markup is escaped in the title as in the body, here in the first bytes of the line and in
    // the last, so in different pieces.
    QTest::newRow("markup shown as text") << "<b>" + core + "&\r\n"
                                          << html_version::html401 << markup_handling::as_text
                                          << false << "&lt;b&gt;" + core + "&amp;";
    const QString kana = QString(600000, QChar(0x3042));
    const QString wide = QString(QChar(0x3000));
    QTest::newRow("utf-8 text trimmed")
        << (QString(" ") + wide + kana + wide + " \r\n").toUtf8() << html_version::html401 << cp932
        << true << QByteArray("\x82\xA0").repeated(600000);
    QTest::newRow("html5 trimmed") << (wide + kana + wide + "\r\n").toUtf8() << html_version::html5
                                   << cp932 << true << kana.toUtf8();
    // 1200000 bytes of blanks. For HTML5 such a line is no title, and the file's name takes its
    // place, which can be settled only after the whole line has been seen.
    const QByteArray blank = QByteArray(" \t").repeated(600000);
    QTest::newRow("html5 blank line takes the file's name")
        << blank + "\r\nx" << html_version::html5 << cp932 << false << QByteArray("in.txt");
    // Trimming takes the ideographic spaces away, and tabs and plain spaces are left: still blank,
    // so the file's name is used.
    QTest::newRow("html5 blank once trimmed takes the file's name")
        << (wide + QString::fromLatin1(blank) + wide).toUtf8() << html_version::html5 << cp932
        << true << QByteArray("in.txt");
    // The tabs at both ends stop the trimming, which takes spaces but not tabs. The ideographic
    // space near the end thus stays, and as it does not count as blank the line is shown
    // unchanged.
    const QString tabbed = QString("\t") + QString::fromLatin1(blank) + wide + "\t";
    QTest::newRow("html5 U+3000 between tabs is shown")
        << tabbed.toUtf8() << html_version::html5 << cp932 << true << tabbed.toUtf8();
    QTest::newRow("html5 U+3000 untrimmed is shown")
        << (wide + QString::fromLatin1(blank)).toUtf8() << html_version::html5 << cp932 << false
        << (wide + QString::fromLatin1(blank)).toUtf8();
}

void tst_page_writer::long_first_line_reaches_the_title() {
    QFETCH(QByteArray, input);
    QFETCH(html_version, mode);
    QFETCH(markup_handling, markup);
    QFETCH(bool, trimmed);
    QFETCH(QByteArray, title);
    write_file(path("in.txt"), input);
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), mode, break_kind::markers, design_colors,
                        page_title::first_line(trimmed), nullptr, nullptr, markup));
    const QByteArray page = read_file(path("out.htm"));
    // The 7 is the length of the opening title tag.
    const qsizetype start = page.indexOf("<title>") + 7;
    const QByteArray got = page.mid(start, page.indexOf("</title>") - start);
    // The size comes first, since a wrong length says more in a failure than two texts of over a
    // megabyte.
    QCOMPARE(got.size(), title.size());
    QVERIFY(got == title);
    // The head is written in pieces for such a line, so it is worth seeing that it was begun just
    // once.
    QCOMPARE(page.count("<title>"), 1);
}

// With ruby, a long UTF-8 first line has its marks taken out as it comes, a mark across
// the mebibyte the writer holds at once among them; a code page 932 one is held whole.
void tst_page_writer::long_first_line_with_ruby_reaches_the_title_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<bool>("trimmed");
    QTest::addColumn<markup_handling>("markup");
    QTest::addColumn<QByteArray>("title");
    const auto as_markup = markup_handling::as_markup;
    const QString kana = QString(400000, QChar(0x3042));  // 1.2 MB in UTF-8
    const QString wide = QString(QChar(0x3000));
    // The first bar opens a ruby whose reading comes 1.2 MB later, past the mebibyte held at once.
    // The other marks lie further on, between more long runs, so they come with later pieces.
    const QString marks = "｜" + kana + "《かな》、漢字《かんじ》" + kana + "《《点》》" + kana;
    // What the title must be: the base text stays, while readings, bars and the marks of emphasis
    // go.
    const QString bare = kana + "、漢字" + kana + "点" + kana;
    QTest::newRow("html5") << (marks + "\r\nsecond").toUtf8() << html_version::html5 << false
                           << as_markup << bare.toUtf8();
    QTest::newRow("html5 trimmed") << (wide + " " + marks + wide + "\n").toUtf8()
                                   << html_version::html5 << true << as_markup << bare.toUtf8();
    // The line is not blank as written, only once the four marks are out. The test for a blank
    // title must therefore come after their removal.
    QTest::newRow("html5 blank once its marks are out")
        << ("《《" + QString(2000000, ' ') + "》》\n").toUtf8() << html_version::html5 << false
        << as_markup << QByteArray("in.txt");
    QTest::newRow("xhtml 1.0 from code page 932")
        << encode_cp932_html(marks + "\r\n") << html_version::xhtml10 << false << as_markup
        << encode_cp932_html(bare);
    // Trimming, escaping and the removal of ruby marks all apply to one line. The ideographic
    // space in front and the plain one at the end go, the tags around the text stay as escaped
    // text.
    QTest::newRow("html 4.01 from code page 932, markup shown as text, trimmed")
        << encode_cp932_html(wide + "<b>&" + marks + "</b> \r\n") << html_version::html401 << true
        << markup_handling::as_text << encode_cp932_html("&lt;b&gt;&amp;" + bare + "&lt;/b&gt;");
}

void tst_page_writer::long_first_line_with_ruby_reaches_the_title() {
    QFETCH(QByteArray, input);
    QFETCH(html_version, mode);
    QFETCH(bool, trimmed);
    QFETCH(markup_handling, markup);
    QFETCH(QByteArray, title);
    write_file(path("in.txt"), input);
    page_options options;
    options.markup = markup;
    options.html_mode = mode;
    options.ruby = true;
    options.colors = design_colors;
    options.title = page_title::first_line(trimmed);
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), options));
    const QByteArray page = read_file(path("out.htm"));
    const qsizetype start = page.indexOf("<title>") + 7;
    const QByteArray got = page.mid(start, page.indexOf("</title>") - start);
    QCOMPARE(got.size(), title.size());
    QVERIFY(got == title);
}

void tst_page_writer::markup_shown_as_text_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<break_kind>("breaks");
    QTest::addColumn<markup_handling>("markup");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArray>("body");  // without the break markers
    const QByteArray cp932 = "#include <stdio.h> & \x82\xA0\r\nA && B &copy; <script>x</script>";
    const QByteArray utf8 =
        "#include <stdio.h> & \xE3\x81\x82\r\nA && B &copy; <script>x</script> \xC3\xA9";
    const QByteArray title = "#include &lt;stdio.h&gt; &amp; \x82\xA0";
    const QByteArray second = "A &amp;&amp; B &amp;copy; &lt;script&gt;x&lt;/script&gt;";
    // Two flavours, two break styles and three encodings of the same text make twelve rows, and
    // all must show the same body.
    for (auto mode : {html_version::html401, html_version::xhtml10}) {
        for (auto breaks : {break_kind::markers, break_kind::preformatted}) {
            const QString name =
                QString(mode == html_version::html401 ? "html 4.01" : "xhtml 1.0") +
                (breaks == break_kind::markers ? ", <br>" : ", <pre>");
            QTest::newRow(qPrintable(name + ", code page 932"))
                << cp932 << mode << breaks << markup_handling::as_text << title
                << title + "\r\n" + second;
            // The references the transcoder writes for what the code page lacks stay.
            QTest::newRow(qPrintable(name + ", utf-8"))
                << utf8 << mode << breaks << markup_handling::as_text << title
                << title + "\r\n" + second + " &#233;";
            QTest::newRow(qPrintable(name + ", utf-16"))
                << bom16le + utf16(QString::fromUtf8(utf8), false) << mode << breaks
                << markup_handling::as_text << title << title + "\r\n" + second + " &#233;";
        }
    }
    QTest::newRow("xhtml 1.0, <br>, euc-jp")
        << QByteArray("#include <stdio.h> & \xA4\xA2\r\nA && B &copy; <script>x</script>")
        << html_version::xhtml10 << break_kind::markers << markup_handling::as_text << title
        << title + "\r\n" + second;
    QTest::newRow("xhtml 1.0, <br>, iso-2022-jp")
        << QByteArray("#include <stdio.h> & \x1B$B$\"\x1B(B\r\nA && B &copy; <script>x</script>")
        << html_version::xhtml10 << break_kind::markers << markup_handling::as_text << title
        << title + "\r\n" + second;
    // Past a chunk, and for UTF-8 across the slices a chunk is turned in side by side.
    const QByteArray line = "\r\nA && B &copy; <script>x</script>";
    // Each repeated line has 34 bytes, so 150000 of them are 5100000. The sample's own second line
    // makes it 150001 in the expected body.
    QTest::newRow("xhtml 1.0, <br>, code page 932, 5 MiB")
        << cp932 + line.repeated(150000) << html_version::xhtml10 << break_kind::markers
        << markup_handling::as_text << title << title + ("\r\n" + second).repeated(150001);
    QTest::newRow("xhtml 1.0, <br>, utf-8, 5 MiB")
        << utf8 + line.repeated(150000) << html_version::xhtml10 << break_kind::markers
        << markup_handling::as_text << title
        << title + "\r\n" + second + " &#233;" + ("\r\n" + second).repeated(150000);
    // The counterpart: markup taken as markup reaches title and body byte for byte.
    QTest::newRow("as markup, as before")
        << cp932 << html_version::xhtml10 << break_kind::markers << markup_handling::as_markup
        << QByteArray("#include <stdio.h> & \x82\xA0") << cp932;
}

void tst_page_writer::markup_shown_as_text() {
    QFETCH(QByteArray, input);
    QFETCH(html_version, mode);
    QFETCH(break_kind, breaks);
    QFETCH(markup_handling, markup);
    QFETCH(QByteArray, title);
    QFETCH(QByteArray, body);
    write_file(path("in.txt"), input);
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), mode, breaks, design_colors,
                        page_title::first_line(false), nullptr, nullptr, markup));
    const QByteArray page = read_file(path("out.htm"));
    QVERIFY(page.contains("<title>" + title + "</title>"));
    QByteArray shown = body_of(page);
    // Both forms of the marker become plain breaks, so that one expected body serves both break
    // styles. The samples hold no such tag themselves.
    shown.replace("<br>\r\n", "\r\n").replace("<br />\r\n", "\r\n");
    // The opening tag with its CR LF is 7 bytes, the closing tag 6.
    if (breaks == break_kind::preformatted) shown = shown.sliced(7).chopped(6);  // <pre>, </pre>
    QCOMPARE(shown, body + "\r\n");
    // Passed on as markup, the bare ampersands of the sample need not make a valid page, so the
    // checker is left out.
    if (markup == markup_handling::as_markup) return;

    // And the page is valid for its type, whatever the text held.
    const QString complaints = checker_complaints(mode, {path("out.htm")});
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
}

void tst_page_writer::unreadable_parts_are_reported_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("clean code page 932") << QByteArray("\x82\xA0\r\n") << false;
    QTest::newRow("clean utf-8") << QByteArray("\xE3\x81\x82\r\n") << false;
    QTest::newRow("clean euc-jp") << QByteArray("\xA4\xA2\xA4\xA4\r\n") << false;
    // 82 begins a two-byte character, but a space cannot be its second byte.
    QTest::newRow("code page 932 with a lead byte and no trail")
        << QByteArray("\x82\xA0\x82\x20\x82\xA2") << true;
    QTest::newRow("code page 932 ending in a lead byte")
        << QByteArray("\x82\xA0\x82\xA2\x82") << true;
    QTest::newRow("utf-8 with one stray byte")
        << QByteArray("\xE3\x81\x82\xE3\x81\x84\xFF\xE3\x81\x86\xE3\x81\x88") << true;
    QTest::newRow("utf-8 with mark and a stray byte") << QByteArray(
                                                             "\xEF\xBB\xBF"
                                                             "a\xFF")
                                                      << true;
    // A full chunk is turned in eight slices; a character cut where one ends is unreadable,
    // as anywhere else. One cut only by the end of a chunk is whole.
    const qint64 full = body_chunks::end_of(1);  // the first full chunk starts here
    const qsizetype slice = body_chunks::largest / 8;
    // The two lead bytes fill the last two places of the slice and the next slice begins with b.
    // They never become a character, and the slice's end must not hide that.
    QTest::newRow("utf-8 with mark, lead bytes at a slice's end")
        << bom8 + QByteArray(full + slice - 2, 'a') + "\xE3\x81" +
               QByteArray(body_chunks::largest, 'b')
        << true;
    // One byte of the character is the last of the chunk, the other two open the next. Nothing is
    // unreadable here, so the part kept over from one chunk to the next must be completed before
    // it is judged.
    QTest::newRow("utf-8 with mark, character across a chunk's end")
        << bom8 + QByteArray(body_chunks::end_of(2) - 1, 'a') + "\xE3\x81\x82" +
               QByteArray(slice, 'b')
        << false;
    QTest::newRow("code page 932, character across a chunk's end")
        << QByteArray(body_chunks::end_of(2) - 1, 'a') + "\x82\xA0" + QByteArray(slice, 'b')
        << false;
    // The lead byte has to be remembered over the chunk's end, for only the CR that opens the next
    // chunk shows that its second byte is missing.
    QTest::newRow("code page 932, lead byte at a chunk's end, no trail")
        << QByteArray(body_chunks::end_of(2) - 1, 'a') + "\x82\r\n" + QByteArray(slice, 'b')
        << true;
    // The length counts the NULs: the mark, the letter a, a high surrogate with no partner, and b.
    QTest::newRow("utf-16 with a lone surrogate") << QByteArray(
                                                         "\xFF\xFE"
                                                         "a\0\0\xD8"
                                                         "b\0",
                                                         8)
                                                  << true;
}

// Unreadable parts are no error. The page is written in every row, and only the report tells the
// difference.
void tst_page_writer::unreadable_parts_are_reported() {
    QFETCH(QByteArray, input);
    QFETCH(bool, unreadable);
    write_file(path("in.txt"), input);
    page_report report;
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, "t", nullptr, &report));
    QCOMPARE(report.unreadable_part, unreadable);
}

// The check walks sixty-four bytes at a time by bit masks; decoding walks a character at a
// time. Random texts of valid characters, half of them with one fault put in anywhere, cut
// anywhere, must get the same verdict.
void tst_page_writer::code_page_932_check_agrees_with_decoding() {
    // A fixed seed, so that a failing text comes back on the next run.
    std::mt19937 rng(932);
    QList<std::uint16_t> codes;
    const std::uint16_t* chars = cp932_char_table();
    // The counter is wider than the codes: a 16-bit one would wrap from FFFF to 0 and never reach
    // the end. Codes whose table entry is 0 stand for no character and are left out.
    for (std::uint32_t code = 0x8100; code < 0x10000; ++code) {
        if (chars[code] != 0) codes << std::uint16_t(code);
    }
    const QList<QByteArray> faults = {"\x82\x0A", "\x85\x40", "\x82\x7F", "\xEB\xA0", "\xFC"};
    int unclean = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray text;
        const int length = int(rng() % 300);
        for (int i = 0; i < length; ++i) {
            // About 30 in a hundred are ASCII with breaks and markup, 15 half-width katakana, 3
            // rarer single bytes, and the rest two-byte characters.
            const unsigned kind = rng() % 100;
            if (kind < 30) {
                text += "ab<&\n\r 09"[rng() % 9];
            } else if (kind < 45) {
                // 63 values from A1 to DF, the half-width katakana.
                text += char(0xA1 + rng() % 63);
            } else if (kind < 48) {
                text += "\x80\xA0\xFD\xFE\xFF"[rng() % 5];
            } else {
                const std::uint16_t code = codes[qsizetype(rng() % codes.size())];
                text += char(code >> 8);
                text += char(code);
            }
        }
        // The size plus one lets the fault also stand at the very end, where a lead byte has
        // nothing after it.
        if (rng() % 2) text.insert(qsizetype(rng() % (text.size() + 1)), faults[rng() % 5]);
        // Decoding gives the verdict, not the coin that put a fault in. A fault inserted between
        // the two bytes of a character pairs up anew with its neighbours, so what comes of it
        // cannot be told beforehand.
        const bool expected = !decode_cp932(text).contains(QChar(0xFFFD));
        unclean += !expected;
        cp932_check check;
        // The guard keeps the empty text from a division by zero. A cut may fall inside a
        // character, so the check must carry a lead byte over to the next feed.
        const qsizetype cut = text.isEmpty() ? 0 : qsizetype(rng() % text.size());
        check.feed(QByteArrayView(text).first(cut));
        check.feed(QByteArrayView(text).sliced(cut));
        // Needed before the verdict, as a lead byte at the very end shows as a fault only when no
        // more can come.
        check.finish();
        QVERIFY2(check.clean() == expected, text.toHex().constData());
    }
    // About half of the 4000 texts get a fault, so some 2000 should be unclean. A check that gave
    // the same answer to all could not pass unnoticed.
    QVERIFY(unclean > 1000 && unclean < 3000);  // both verdicts were put to the test
}

void tst_page_writer::utf8_page_equals_the_code_page_932_page_data() {
    QTest::addColumn<html_version>("mode");
    QTest::addColumn<break_kind>("breaks");
    QTest::newRow("html 4.01, markers") << html_version::html401 << break_kind::markers;
    QTest::newRow("html 4.01, pre") << html_version::html401 << break_kind::preformatted;
    QTest::newRow("xhtml 1.0, markers") << html_version::xhtml10 << break_kind::markers;
    QTest::newRow("xhtml 1.0, pre") << html_version::xhtml10 << break_kind::preformatted;
}

void tst_page_writer::utf8_page_equals_the_code_page_932_page() {
    QFETCH(html_version, mode);
    QFETCH(break_kind, breaks);
    // Chosen for signs whose codes in code page 932 differ between mapping tables, with markup, an
    // empty line and half-width katakana added.
    const QString text = "メモ ＼ ～\r\n\r\n① 纊 A & B <i>x</i>\r\n半角ｶﾅ";
    write_file(path("utf8.txt"), text.toUtf8());
    write_file(path("cp932.txt"), encode_cp932_html(text));
    QVERIFY(!write_page(path("utf8.txt"), path("utf8.htm"), mode, breaks, design_colors,
                        page_title::first_line(false)));
    QVERIFY(!write_page(path("cp932.txt"), path("cp932.htm"), mode, breaks, design_colors,
                        page_title::first_line(false)));
    // The expected page comes from page_from_lines and the encoded lines, by a way other than
    // write_page. Both pages are compared with it, and so also with each other.
    document_options options;
    options.html_mode = mode;
    options.break_style = breaks;
    options.colors = design_colors;
    options.title = encode_cp932_html("メモ ＼ ～");
    QList<QByteArray> lines;
    for (const QString& line : text.split("\r\n"))
        lines.append(encode_cp932_html(line));
    QCOMPARE(read_file(path("utf8.htm")), page_from_lines(options, lines));
    QCOMPARE(read_file(path("cp932.htm")), page_from_lines(options, lines));
}

// As for the splitter, but through page_builder, which finds the breaks itself. 38 bytes have 39
// places to cut and 780 pairs of cuts. The expected page comes from the lines split_all finds, so
// builder and splitter are held to the same rules.
void tst_page_writer::text_split_anywhere_gives_the_same_page() {
    const QByteArray text = "ab\r\n\r\ncd\re\n\rf\r\n\n0123456789abcdefghij\rk";
    document_options options;
    // Flavour, break style and title keep their defaults; both sides use the same options, so it
    // does not matter which they are.
    options.colors = design_colors;
    const QByteArray whole = page_from_lines(options, split_all(text));
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        for (qsizetype cut2 = cut; cut2 <= text.size(); ++cut2) {
            QByteArray page;
            page_builder builder(options, page);
            builder.begin();
            builder.add_text(QByteArrayView(text).first(cut));
            builder.add_text(QByteArrayView(text).sliced(cut, cut2 - cut));
            builder.add_text(QByteArrayView(text).sliced(cut2));
            builder.end();
            QVERIFY2(page == whole, qPrintable(QString("cut at %1 and %2").arg(cut).arg(cut2)));
        }
    }
}

void tst_page_writer::transcoding_split_anywhere_gives_the_same_bytes_data() {
    QTest::addColumn<text_encoding>("encoding");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("cp932");
    const QString sample = QString::fromUcs4(U"aé\r\nあ\U0001F600\n～");
    // Breaks are not touched at this stage: CR LF and the lone LF come out as they went in, and
    // only the characters change.
    const QByteArray expected = "a&#233;\r\n\x82\xA0&#128512;\n\x81\x60";
    // Begins with the encoding unknown, so the text has to be found to be UTF-8 while it is fed.
    QTest::newRow("utf-8") << text_encoding::unknown << sample.toUtf8() << expected;
    QTest::newRow("utf-16le") << text_encoding::utf16le << utf16(sample, false) << expected;
    QTest::newRow("utf-16be") << text_encoding::utf16be << utf16(sample, true) << expected;
    QTest::newRow("utf-32le") << text_encoding::utf32le << utf32(sample, false) << expected;
    QTest::newRow("utf-32be") << text_encoding::utf32be << utf32(sample, true) << expected;
    // ～ and 😀 are not in JIS; 〜 (A1 C1) is, and the code page has it only as a reference.
    QTest::newRow("euc-jp") << text_encoding::eucjp
                            << QByteArray("a\x8F\xA2\xB7\r\n\xA4\xA2\x8E\xB1\n\xA1\xC1\xFF")
                            << QByteArray("a\x81\x60\r\n\x82\xA0\xB1\n&#12316;&#65533;");
    QTest::newRow("iso-2022-jp")
        << text_encoding::iso2022jp
        << QByteArray("a\x1B$B$\"\x1B(I1\x1B$(D\"7\x1B(J\\\x1B(B\r\n\x1B$@!A\x1B(Bz")
        << QByteArray("a\x82\xA0\xB1\x81\x60&#165;\r\n&#12316;z");
}

// Each feed must report success, whatever the cut: the first bytes of a character or an escape are
// held for the next call and not taken as malformed. finish then gives out what is still held.
void tst_page_writer::transcoding_split_anywhere_gives_the_same_bytes() {
    QFETCH(text_encoding, encoding);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, cp932);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        for (qsizetype cut2 = cut; cut2 <= text.size(); ++cut2) {
            transcoder decode(encoding);
            QByteArray out;
            QVERIFY(decode.feed(QByteArrayView(text).first(cut), out));
            QVERIFY(decode.feed(QByteArrayView(text).sliced(cut, cut2 - cut), out));
            QVERIFY(decode.feed(QByteArrayView(text).sliced(cut2), out));
            QVERIFY(decode.finish(out));
            QVERIFY2(out == cp932, qPrintable(QString("cut at %1 and %2").arg(cut).arg(cut2)));
        }
    }
}

void tst_page_writer::characters_across_chunk_ends_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("tail");  // the page's text ends so
    // The end of a full chunk, counted from the body's start (after a mark).
    const qsizetype chunk = body_chunks::end_of(2);
    // The letters fill the chunk but for its last byte, which takes the first byte of the kana;
    // the other two open the next chunk.
    QTest::newRow("utf-8, 1 + 2 bytes")
        << QByteArray(chunk - 1, 'a') + "\xE3\x81\x82" << QByteArray("a\x82\xA0<br>\r\n");
    QTest::newRow("utf-8, 2 + 1 bytes")
        << QByteArray(chunk - 2, 'a') + "\xE3\x81\x82" << QByteArray("a\x82\xA0<br>\r\n");
    // The mark is not counted in the chunk, so the three missing letters leave room for three of
    // the emoji's four bytes.
    QTest::newRow("utf-8 with mark, 3 + 1 bytes of an emoji")
        << bom8 + QByteArray(chunk - 3, 'a') + "\xF0\x9F\x98\x80"
        << QByteArray("a&#128512;<br>\r\n");
    // The kana in front makes the text UTF-8 instead of plain ASCII. Its 3 bytes and the letters
    // are one short of the chunk, so the CR is the chunk's last byte and the LF the next one's
    // first.
    QTest::newRow("utf-8, CR LF split") << "\xE3\x81\x82" + QByteArray(chunk - 4, 'a') + "\r\nb"
                                        << QByteArray("a<br>\r\nb<br>\r\n");
    // Half of the chunk less two bytes in code units, written at two bytes each, leaves room for
    // one unit: the high surrogate, with the low one in the next chunk.
    QTest::newRow("utf-16, surrogate pair split")
        << bom16le + utf16(QString((chunk - 2) / 2, 'a'), false) +
               utf16(QString::fromUcs4(U"\U0001F600"), false)
        << QByteArray("a&#128512;<br>\r\n");
    QTest::newRow("utf-16, CR LF split")
        << bom16be + utf16(QString((chunk - 2) / 2, 'a') + "\r\nb", true)
        << QByteArray("a<br>\r\nb<br>\r\n");
}

void tst_page_writer::characters_across_chunk_ends() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, tail);
    write_file(path("in.txt"), input);
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, "t"));
    // The end of the body is enough, because the character in question stands there; the rest is a
    // long run of one letter.
    QVERIFY(body_of(read_file(path("out.htm"))).endsWith(tail));
}

void tst_page_writer::hidden_markup_is_found_whatever_the_chunks_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");  // 0: none
    QTest::addColumn<QString>("place");
    // Real tags, a bare ampersand and a less-than sign before a space are none of them hidden
    // markup, as the last row shows for these lines alone.
    const QByteArray lines = QByteArray("\x82\xA0 <b>a</b> & 1 < 2\r\n").repeated(3);
    QTest::newRow("crlf lines, then a mail address")
        << lines + "\r\n" + "mail <info@example.jp> now" << 5 << "<info@example.jp>";
    QTest::newRow("cr and lf lines mixed") << QByteArray("a\rb\n\r\nc\n\rd <x>") << 6 << "<x>";
    QTest::newRow("a long run of plain text first")
        << QByteArray(100, 'a') + "\n" + QByteArray(100, 'b') + "<stdio.h>" << 2 << "<stdio.h>";
    // Each line is 65 bytes long, so the break moves on by one byte against any blocks of 64. The
    // first CR is the last byte of such a block and its LF the first of the next.
    QTest::newRow("crlf across the ends of long runs")
        << (QByteArray(63, 'a') + "\r\n").repeated(10) + "<x>" << 11 << "<x>";
    QTest::newRow("cr lines in long runs")
        << (QByteArray(70, 'a') + "\r").repeated(5) + "<x>" << 6 << "<x>";
    QTest::newRow("lf of a cr seen before a long run")
        << "<b>\r\n" + QByteArray(130, 'a') + "\n<x>" << 3 << "<x>";
    // The text stops before the closing bracket. What there is of the place must still be
    // reported, which can happen only in finish.
    QTest::newRow("a place cut by the end") << QByteArray("see <info@exa") << 1 << "<info@exa";
    QTest::newRow("real tags only") << lines << 0 << QString();
}

// One cut, at all places, so the cut also falls inside a tag, inside the place itself and inside a
// CR LF. Neither the line number nor the reported text may change with it.
void tst_page_writer::hidden_markup_is_found_whatever_the_chunks() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, place);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        hidden_markup_finder finder(html_version::html401);
        finder.feed(QByteArrayView(text).first(cut));
        finder.feed(QByteArrayView(text).sliced(cut));
        const std::optional<hidden_markup> found = finder.finish();
        QCOMPARE(found.has_value(), line != 0);
        // No finding where none is expected ends the turn: there is nothing more to compare.
        if (!found) continue;
        QVERIFY2(found->line == line,
                 qPrintable(QString("cut at %1: line %2").arg(cut).arg(found->line)));
        QCOMPARE(found->text, place);
    }
}

void tst_page_writer::long_ascii_start_is_judged_again_data() {
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QByteArray>("tail");  // the page's text ends so
    QTest::addColumn<bool>("guessed");     // and the report says the reading was a guess
    QTest::newRow("iso-2022-jp") << QByteArray("\x1B$B$\"\x1B(B\r\n")
                                 << QByteArray("a<br>\r\n\x82\xA0<br>\r\n") << false;
    QTest::newRow("euc-jp") << QByteArray("\xA4\xA2\xA4\xA4\r\n")
                            << QByteArray("a<br>\r\n\x82\xA0\x82\xA2<br>\r\n") << false;
    QTest::newRow("code page 932") << QByteArray("\x82\xA0\x82\xA2\r\n")
                                   << QByteArray("a<br>\r\n\x82\xA0\x82\xA2<br>\r\n") << false;
    QTest::newRow("utf-8") << QByteArray("\xE3\x81\x82\r\n")
                           << QByteArray("a<br>\r\n\x82\xA0<br>\r\n") << false;
    // An escape by itself does not make a text ISO-2022-JP. This one sets a terminal's colour and
    // must pass unchanged.
    QTest::newRow("terminal colours stay")
        << QByteArray("\x1B[1mb\r\n") << QByteArray("a<br>\r\n\x1B[1mb<br>\r\n") << false;
    // Both readings make sense and two bytes are too few to decide. The text is kept as code page
    // 932, and the report has to say that this was a guess.
    QTest::newRow("a short tail read either way, ｰﾑ or 委")
        << QByteArray("\xB0\xD1\r\n") << QByteArray("a<br>\r\n\xB0\xD1<br>\r\n") << true;
}

// The start is plain ASCII and fits any of the encodings, so what is settled from it has to be
// looked at again when other bytes appear. The lines already turned and the title must stay right.
void tst_page_writer::long_ascii_start_is_judged_again() {
    QFETCH(QByteArray, rest);
    QFETCH(QByteArray, tail);
    QFETCH(bool, guessed);
    // Past the start that the encoding is first judged on, and past the first chunk.
    const QByteArray start = QByteArray(80, 'a').append("\r\n").repeated(70000);
    write_file(path("in.txt"), start + rest);
    page_report report;
    QVERIFY(!write_page(path("in.txt"), path("out.htm"), html_version::html401, break_kind::markers,
                        design_colors, page_title::first_line(false), nullptr, &report));
    const QByteArray page = read_file(path("out.htm"));
    QVERIFY(body_of(page).endsWith(tail));
    QVERIFY(page.contains("<title>" + QByteArray(80, 'a') + "</title>"));
    QCOMPARE(report.encoding_guessed, guessed);
}

void tst_page_writer::halves_on_two_threads_give_the_same_bytes_data() {
    QTest::addColumn<text_encoding>("encoding");
    QTest::addColumn<QByteArray>("text");
    const qsizetype half = 1 << 20;  // the middle of a 2 MiB chunk
    const QByteArray kana = "\xE3\x81\x82", emoji = "\xF0\x9F\x98\x80";
    QTest::newRow("middle inside a kana")
        << text_encoding::unknown << QByteArray(half - 1, 'a') + kana + QByteArray(half, 'b');
    // Two letters fewer than half and four bytes of emoji put the middle of the whole text after
    // the third byte.
    QTest::newRow("middle inside an emoji")
        << text_encoding::unknown << QByteArray(half - 2, 'a') + emoji + QByteArray(half, 'b');
    // 699051 kana are 2097153 bytes, and the middle, 1048576, is not divisible by three: it lies
    // inside a kana, with nothing but kana around to find the next start from.
    QTest::newRow("kana after kana across the middle")
        << text_encoding::unknown << kana.repeated(2 * half / 3 + 1);
    // The two lead bytes end exactly at the middle and the second half begins with b. Neither half
    // alone may wait for the missing byte from the other.
    QTest::newRow("cut kana before the middle, guessing")
        << text_encoding::unknown << QByteArray(half - 2, 'a') + "\xE3\x81" + QByteArray(half, 'b');
    QTest::newRow("cut kana before the middle, marked utf-8")
        << text_encoding::utf8 << QByteArray(half - 2, 'a') + "\xE3\x81" + QByteArray(half, 'b');
    QTest::newRow("continuation bytes across the middle, marked utf-8")
        << text_encoding::utf8 << QByteArray(half - 2, 'a') + QByteArray(8, '\x81') + kana;
    QTest::newRow("second half malformed, guessing")
        << text_encoding::unknown << kana + QByteArray(half, 'a') + "\xFF" + QByteArray(half, 'b');
    // What is cut at the very end is left for finish, which writes it after the last slice.
    QTest::newRow("character cut at the chunk's end")
        << text_encoding::unknown << kana + QByteArray(2 * half, 'a') + "\xE3\x81";
}

// Whether the text fits the encoding and what comes out must be the same for one feed and for
// slices on several threads. The single feed is the measure.
void tst_page_writer::halves_on_two_threads_give_the_same_bytes() {
    QFETCH(text_encoding, encoding);
    QFETCH(QByteArray, text);
    transcoder one(encoding), two(encoding);
    QByteArray in_one;
    // One buffer for each slice, so the slices can be written side by side; joined in order they
    // are the text. What finish still has to give goes to the last.
    std::vector<QByteArray> halves(2);
    const bool one_fits = one.feed(text, in_one) && one.finish(in_one);
    worker_set workers;
    const bool two_fit = two.feed_in_slices(text, halves, workers) && two.finish(halves[1]);
    QCOMPARE(two_fit, one_fits);
    // Where the text does not fit, the two need agree on that alone, and what was written until
    // then is not compared.
    if (one_fits) QVERIFY(halves[0] + halves[1] == in_one);
}

QTEST_GUILESS_MAIN(tst_page_writer)
#include "tst_page_writer.moc"
