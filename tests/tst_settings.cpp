/*
 * Each test drives real frm_main windows against a settings file in a temporary folder and
 * compares what a fresh window restores with what an earlier one held or with exact bytes. A test
 * queues the answer to a prompt before it closes a window, then counts the prompts that were
 * shown. A restart is a second window in the same process that loads the file as it then stands,
 * while the first one stays alive. state() turns a window into a map, so that most comparisons
 * cover the settings together and a test adjusts just the keys that should differ.
 */
#include "app/program.h"
#include "core/text/cp932.h"
#include "file_size_limit.h"
#include "gui_fixture.h"
#include "settings/settings_file.h"
#include "ui/frm_main.h"

#include <sys/resource.h>
#include <unistd.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

// Lets settings_location travel through a QTest data column and QFETCH. The macro has to stand at
// global scope, outside any namespace.
Q_DECLARE_METATYPE(norvale::settings_location)

namespace {

// Ends each record with CR LF, the last one too, so a file compared with this must close with a
// line break. An empty list gives no bytes.
QByteArray file_of(const QStringList& records) {
    QByteArray bytes;
    for (const QString& r : records)
        bytes += encode_cp932_html(r) + "\r\n";
    return bytes;
}

// The order is the file format: a record is known by its place, and with_record counts on it. Two
// tests compare a saved file with these twelve byte for byte, so a changed design value must be
// changed here as well.
const QStringList design_records = {"改行モード:0;",        "タイトルモード:0;",
                                    "前回使用タイトル:;",   "背景色:CCCC99;",
                                    "テキスト色:330033;",   "リンク色:003333;",
                                    "既読リンク色:336666;", "アクティブリンク色:99FFFF;",
                                    "HTMLモード:0;",        "前回使用テキストファイル所在パス:;",
                                    "記号表示モード:0;",    "ルビ変換モード:0;"};

// Counts records from 1, as the file's order does: with_record(4, ...) replaces index 3, the
// background colour. It works on a copy, so the design list stays whole for the next row.
QStringList with_record(int n, const QString& record) {
    QStringList r = design_records;
    r[n - 1] = record;
    return r;
}

// The closing slash matters, because dialog folders are compared as plain strings and carry one.
QString program_folder() {
    return QCoreApplication::applicationDirPath() + "/";
}

}  // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name without it, which then runs once for each row, with init and
// cleanup around every run.
class tst_settings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void design_values_write_exact_bytes();
    void changed_values_survive_a_restart();
    void folder_the_code_page_cannot_spell_is_stored_empty();
    void line_breaks_never_shift_the_records_data();
    void line_breaks_never_shift_the_records();
    void unwritable_program_folder_keeps_settings_in_the_configuration_data();
    void unwritable_program_folder_keeps_settings_in_the_configuration();
    void records_restore_data();
    void records_restore();
    void missing_file_keeps_design_values();
    void damaged_files_never_stop_the_start_data();
    void damaged_files_never_stop_the_start();
    void quit_with_no_writes_nothing();
    void program_start_draws_the_window_complete();
    void both_locations_data();
    void both_locations();
    void configuration_folder_that_cannot_be_made_is_reported();
    void failed_save_is_reported_and_the_program_ends_data();
    void failed_save_is_reported_and_the_program_ends();

private:
    // Starts the program's window as at start-up, reading the settings file.
    frm_main* start();
    // What the settings file concerns, as the window stands.
    QVariantMap state(frm_main* w);
    // Needs dir_, so it works only once init has run, not in a _data slot.
    QString ini() const { return dir_->filePath("norvale.ini"); }

    std::unique_ptr<QTemporaryDir> dir_;
    // Keeps each window until cleanup, so the pointers that start() hands out stay good for the
    // whole test, even after later starts.
    std::vector<std::unique_ptr<frm_main>> windows_;
};

// Each row gets an empty folder of its own, so no settings file is carried over from the run
// before.
void tst_settings::init() {
    prompt_seam::begin();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// QTest calls this after a failed check too, so the windows of a test that stopped half way do not
// reach the next one.
void tst_settings::cleanup() {
    windows_.clear();
    end_gui_test();
}

// The path is given by connect_program, so it comes before load, which takes no argument. The
// window is not shown; tests that need it on screen call show_active. Calling this again in one
// test acts as a restart.
frm_main* tst_settings::start() {
    windows_.push_back(std::make_unique<frm_main>());
    frm_main* w = windows_.back().get();
    connect_program(*w, ini(), settings_location::beside_program);
    w->load();
    return w;
}

// The paths are written with placeholders because QTest fills the table before init makes the
// row's temporary folder; the test puts the real folders in.
void tst_settings::both_locations_data() {
    QTest::addColumn<settings_location>("where");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("folder");  // the dialog's, with no folder record
    QTest::newRow("portable, beside the program")
        << settings_location::beside_program << "%program/norvale.ini"
        << "%program/";
    QTest::newRow("installed, in the configuration folder")
        << settings_location::user_config << "%config/norvale/norvale.ini"
        << "%home/";
}

void tst_settings::both_locations() {
    QFETCH(settings_location, where);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    const QString home = dir_->filePath("home"), config = dir_->filePath("config");
    QVERIFY(QDir().mkpath(home));
    // qgetenv gives a null array for a variable that is not set, and this is what later tells
    // unset from empty.
    const QByteArray saved_home = qgetenv("HOME"), saved_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // Takes the string by value, since replace changes it in place.
    auto expand = [&](QString p) {
        return p.replace("%program", QCoreApplication::applicationDirPath())
            .replace("%config", config)
            .replace("%home", home);
    };
    const QString path = settings_file_path(where);
    const QString start_folder = default_dialog_folder(where);
    QCOMPARE(path, expand(file));
    QCOMPARE(start_folder, expand(folder));
    QVERIFY(QFileInfo(start_folder).isDir());

    // A first save makes the configuration folder; the next start reads it back, and
    // its empty folder record sends the dialog home.
    if (where == settings_location::user_config) {
        // Does what start() does, but with the path and location under test in place of the file
        // in the temporary folder.
        auto open = [&] {
            windows_.push_back(std::make_unique<frm_main>());
            frm_main* w = windows_.back().get();
            connect_program(*w, path, where);
            w->load();
            return w;
        };
        frm_main* w = open();
        w->select_html_type(html_version::xhtml10);
        QVERIFY(show_active(w));
        prompt_seam::answer_next(prompt_answer::yes);
        w->close();
        // One prompt means just the question on closing; a failed save would have added a second.
        QCOMPARE(prompt_seam::take_shown().size(), 1);
        QVERIFY(QFile::exists(path));
        // The save must land in the configuration folder alone, with no copy beside the program.
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/norvale.ini"));
        frm_main* again = open();
        QCOMPARE(again->html_type(), html_version::xhtml10);
        QCOMPARE(again->dialog_initial_folder(), start_folder);
    }
    qputenv("HOME", saved_home);
    // A variable that was unset is unset again, since setting it to an empty value would leave it
    // present for the tests that follow.
    saved_config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", saved_config);
}

void tst_settings::configuration_folder_that_cannot_be_made_is_reported() {
    // XDG_CONFIG_HOME names a file: the folder cannot be made, the save says where.
    write_file(dir_->filePath("a-file"), "x");
    const QString path = dir_->filePath("a-file") + "/norvale/norvale.ini";
    windows_.push_back(std::make_unique<frm_main>());
    frm_main* w = windows_.back().get();
    connect_program(*w, path, settings_location::user_config);
    w->load();
    QVERIFY(show_active(w));
    prompt_seam::answer_next(prompt_answer::yes);
    w->close();
    const QList<shown_prompt> shown = prompt_seam::take_shown();
    // The first prompt is the question on closing, the second the report of the failed save, which
    // is why the text is checked at index 1.
    QCOMPARE(shown.size(), 2);
    NORVALE_CHECK_PROMPT(
        shown[1],
        "設定ファイル「" + path +
            "」を保存できませんでした。\r\n保存先のフォルダが見つからないようです。",
        prompt_kind::ok_only, program_title);
    // A save that fails does not hold the window open.
    QVERIFY(!w->isVisible());
}

// Values are stored by name, so a test can correct a single key and compare the rest unchanged. A
// setting added to the file needs a key here, or the restart tests will not notice when it is
// lost.
QVariantMap tst_settings::state(frm_main* w) {
    QVariantMap s;
    s["br"] = w->break_markers_selected();
    s["br caption"] = child<QRadioButton>(w, "chk_br(0)")->text();
    // Two digits, first line then trim: \"10\" is a title taken from the first line without
    // trimming, \"11\" the same with trimming.
    s["title mode"] = QString("%1%2").arg(w->title_from_first_line()).arg(w->trim_title());
    s["title"] = w->text(text_box::title);
    s["title enabled"] = w->is_title_box_enabled();
    s["html type"] = int(w->html_type());
    s["folder"] = w->dialog_initial_folder();
    s["markup as text"] = w->markup_as_text();
    s["ruby"] = w->ruby_notation();
    for (int i = 0; i < 5; ++i) {
        s[QString("color %1").arg(i)] = w->color_text(i);
        QWidget* label = child(w, QString("lbl_color(%1)").arg(i));
        s[QString("back %1").arg(i)] = back_color(label);
        // Colour 0 is the background, which all five labels show behind their text. Only colours 1
        // to 4 are looked for in a label's text colour.
        if (i > 0) s[QString("fore %1").arg(i)] = fore_color(label);
    }
    return s;
}

void tst_settings::design_values_write_exact_bytes() {
    frm_main* w = start();
    // write_settings gives something that tests true when it fails, so the negation asks for
    // success.
    QVERIFY(!write_settings(*w, ini()));
    QCOMPARE(read_file(ini()), file_of(design_records));
    // The file is in code page 932 and must not start with the UTF-8 byte order mark.
    QVERIFY(!read_file(ini()).startsWith("\xEF\xBB\xBF"));
    QVariantMap design = state(w);
    design["folder"] = program_folder();  // an empty folder record means the program's
    QCOMPARE(state(start()), design);
}

void tst_settings::changed_values_survive_a_restart() {
    frm_main* w = start();
    w->select_break_markers(false);
    w->select_html_type(html_version::html5);
    w->set_text(text_box::title, "題名, \"quoted\", é");  // commas must not split records
    w->set_title_checks(true, true);
    w->set_title_checks(false, true);  // mode 0 so that the title is stored and restored
    // Upper and lower case are mixed on purpose: the codes are compared as strings, so a restore
    // that changed the case would fail.
    const QString codes[5] = {"ffcc00", "000000", "FFFFFF", "123456", "abcdef"};
    for (int i = 0; i < 5; ++i)
        w->set_color_text(i, codes[i]);
    // The folder need not exist. The record keeps the path up to its last slash, \"a, b/\", and
    // the comma and the blank must come through whole.
    w->set_text(text_box::input, dir_->filePath("a, b/memo.txt"));
    w->set_markup_as_text(true);
    w->set_ruby_notation(true);
    QVERIFY(!write_settings(*w, ini()));

    // Stored as the page would show it, and shown as typed again.
    QVERIFY(read_file(ini()).contains(":\x91\xE8\x96\xBC, \"quoted\", &#233;;\r\n"));
    // The line breaks on both sides pin the whole record, here HTML mode 2 for html5, so a longer
    // value could not match.
    QVERIFY(read_file(ini()).contains("\r\nHTML\x83\x82\x81\x5B\x83\x68:2;\r\n"));
    QVERIFY(read_file(ini()).endsWith(encode_cp932_html("記号表示モード:1;\r\nルビ変換モード:1;") +
                                      "\r\n"));
    frm_main* again = start();
    // Taken from the window that saved, so whatever is not corrected below must come back exactly
    // as it stood there.
    QVariantMap expected = state(w);
    expected["folder"] = dir_->filePath("a, b/");
    expected["title mode"] = "00";  // mode 0 stores no trim mark
    QCOMPARE(state(again), expected);
}

// A title can hold a character reference, but a folder spelt with one would name another folder,
// so the record is left empty. The second path is in Japanese, which the code page can spell, and
// is stored as it is.
void tst_settings::folder_the_code_page_cannot_spell_is_stored_empty() {
    frm_main* w = start();
    w->set_text(text_box::input, "/home/José/memo.txt");
    const QByteArray text = settings_text(*w);
    QVERIFY(
        text.contains("\r\n" + encode_cp932_html("前回使用テキストファイル所在パス:;") + "\r\n"));
    w->set_text(text_box::input, "/home/文書/memo.txt");
    QVERIFY(settings_text(*w).contains(
        "\r\n" + encode_cp932_html("前回使用テキストファイル所在パス:/home/文書/;") + "\r\n"));
}

void tst_settings::line_breaks_never_shift_the_records_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder");  // of the input text
    QTest::addColumn<QString>("restored_title");
    QTest::addColumn<QString>("restored_folder");
    QTest::newRow("title with LF") << "Memo\nsecond line"
                                   << "/d/"
                                   << "Memo second line"
                                   << "/d/";
    // CR LF counts as one break and gives one space, not two.
    QTest::newRow("title with CR LF") << "a\r\nb"
                                      << "/d/"
                                      << "a b"
                                      << "/d/";
    // A lone CR is a break as well, at the end of the title too: \"a\\rb\\r\" comes back as \"a b
    // \" with its last blank kept.
    QTest::newRow("title with lone CR") << "a\rb\r"
                                        << "/d/"
                                        << "a b "
                                        << "/d/";
    // The box holds one line: a path with a line break is a path with a space there.
    QTest::newRow("folder with LF") << "t"
                                    << "/d\nx/"
                                    << "t"
                                    << "/d x/";
}

void tst_settings::line_breaks_never_shift_the_records() {
    QFETCH(QString, title);
    QFETCH(QString, folder);
    QFETCH(QString, restored_title);
    QFETCH(QString, restored_folder);
    frm_main* w = start();
    w->set_text(text_box::title, title);
    // The colour is the record right after the title. If a break in the title split its record,
    // this value would be read from the wrong place.
    w->set_color_text(0, "123456");
    w->set_text(text_box::input, folder + "memo.txt");
    QVERIFY(!write_settings(*w, ini()));
    const QByteArray text = read_file(ini());
    // Twelve records make twelve CR and twelve LF. A title \"a\\r\\nb\" written unchanged would
    // make thirteen of each.
    QCOMPARE(text.count('\r'), 12);
    QCOMPARE(text.count('\n'), 12);
    QVariantMap expected = state(w);
    expected["title"] = restored_title;
    expected["folder"] = restored_folder;
    QCOMPARE(state(start()), expected);
}

void tst_settings::unwritable_program_folder_keeps_settings_in_the_configuration_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");  // bytes of an existing norvale.ini there, or none
    QTest::addColumn<bool>("beside");
    QTest::newRow("writable folder") << "%dir"
                                     << "" << true;
    // The folder exists, but no file can be made in it, whoever the user is, so this row holds for
    // root as well.
    QTest::newRow("folder not even root may write") << "/proc/self"
                                                    << "" << false;
    if (geteuid() != 0) {  // root writes everywhere else
        QTest::newRow("read-only folder") << "%ro"
                                          << "" << false;
        QTest::newRow("read-only settings file") << "%dir"
                                                 << "ro" << false;
    }
}

// A program folder is kept only if the settings file there can be written. A read-only folder and
// a read-only file inside a writable folder both send the settings to the configuration folder.
void tst_settings::unwritable_program_folder_keeps_settings_in_the_configuration() {
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(bool, beside);
    const QString ro = dir_->filePath("ro");
    QVERIFY(QDir().mkpath(ro));
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    folder.replace("%dir", dir_->path()).replace("%ro", ro);
    // Any value that is not empty asks for an empty norvale.ini that its owner may only read; the
    // value itself is not written.
    if (!file.isEmpty()) {
        write_file(folder + "/norvale.ini", "");
        QFile::setPermissions(folder + "/norvale.ini", QFile::ReadOwner);
    }
    QCOMPARE(usable_settings_location(settings_location::beside_program, folder),
             beside ? settings_location::beside_program : settings_location::user_config);
    // The configuration folder stays the choice whatever the program folder allows.
    QCOMPARE(usable_settings_location(settings_location::user_config, folder),
             settings_location::user_config);
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void tst_settings::records_restore_data() {
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QVariantMap>("changes");  // from the design values
    // Colour values carry red in the lowest byte, so the code reads backwards: cc, ff, 00 becomes
    // 0x00FFCC.
    const int ccff00 = 0x0000FFCC;
    QTest::newRow("pre") << with_record(1, "改行モード:1;") << QVariantMap{{"br", false}};
    // A value outside the known ones changes nothing, which an empty map of changes says here and
    // in the rows below.
    QTest::newRow("unknown break mode") << with_record(1, "改行モード:7;") << QVariantMap{};
    // The value starts after the colon. With no colon it starts at the first character, so \"1;\"
    // still reads as mode 1.
    QTest::newRow("no colon reads from the start")
        << with_record(1, "1;") << QVariantMap{{"br", false}};
    QTest::newRow("title mode 1") << with_record(2, "タイトルモード:1;")
                                  << QVariantMap{{"title mode", "10"}, {"title enabled", false}};
    QTest::newRow("title mode 2") << with_record(2, "タイトルモード:2;")
                                  << QVariantMap{{"title mode", "11"}, {"title enabled", false}};
    QTest::newRow("unknown title mode") << with_record(2, "タイトルモード:3;") << QVariantMap{};
    QStringList title0 = with_record(3, "前回使用タイトル:メモ, 一;");
    QTest::newRow("title with mode 0") << title0 << QVariantMap{{"title", "メモ, 一"}};
    QStringList title1 = title0;
    title1[1] = "タイトルモード:1;";
    QTest::newRow("title ignored with mode 1")
        << title1 << QVariantMap{{"title mode", "10"}, {"title enabled", false}};
    // The last character is dropped as the semicolon without a look at what it is, so \"abc\"
    // gives \"ab\".
    QTest::newRow("title without semicolon loses its last character")
        << with_record(3, "前回使用タイトル:abc") << QVariantMap{{"title", "ab"}};
    QTest::newRow("title with nothing after its colon")
        << with_record(3, "前回使用タイトル:") << QVariantMap{};
    QTest::newRow("lower-case background recolours all five")
        << with_record(4, "背景色:ccff00;")
        << QVariantMap{{"color 0", "ccff00"}, {"back 0", ccff00}, {"back 1", ccff00},
                       {"back 2", ccff00},    {"back 3", ccff00}, {"back 4", ccff00}};
    // Up to six characters are taken after the colon, here \"FFF;\". The semicolon is no hex
    // digit, so the design colour stays.
    QTest::newRow("short code reaches into the semicolon")
        << with_record(5, "テキスト色:FFF;") << QVariantMap{};
    QTest::newRow("empty code") << with_record(5, "テキスト色:;") << QVariantMap{};
    // Of 12345678 the first six digits count. 12, 34 and 56 with red lowest give 0x563412.
    QTest::newRow("long code restored to its first six")
        << with_record(6, "リンク色:12345678;")
        << QVariantMap{{"color 2", "123456"}, {"fore 2", 0x563412}};
    // The two expected values agree with each other: FFFFF read in pairs is FF, FF and F, which
    // with red lowest is 0x0FFFFF.
    QTest::newRow("short code without semicolon")
        << with_record(7, "既読リンク色:FFF")
        << QVariantMap{{"color 3", "FFFFF"}, {"fore 3", 0x0FFFFF}};
    QTest::newRow("non-hex code") << with_record(8, "アクティブリンク色:GG0000;") << QVariantMap{};
    QTest::newRow("xhtml sets the marker caption")
        << with_record(9, "HTMLモード:1;")
        << QVariantMap{{"html type", int(html_version::xhtml10)}, {"br caption", "<br />"}};
    QTest::newRow("html5 keeps the marker caption")
        << with_record(9, "HTMLモード:2;")
        << QVariantMap{{"html type", int(html_version::html5)}, {"br caption", "<br>"}};
    QTest::newRow("unknown html mode") << with_record(9, "HTMLモード:3;") << QVariantMap{};
    QTest::newRow("folder") << with_record(10, "前回使用テキストファイル所在パス:/d, e/;")
                            << QVariantMap{{"folder", "/d, e/"}};
    QTest::newRow("markup shown as text")
        << with_record(11, "記号表示モード:1;") << QVariantMap{{"markup as text", true}};
    QTest::newRow("unknown markup mode") << with_record(11, "記号表示モード:2;") << QVariantMap{};
    QTest::newRow("ruby notation")
        << with_record(12, "ルビ変換モード:1;") << QVariantMap{{"ruby", true}};
    QTest::newRow("unknown ruby mode") << with_record(12, "ルビ変換モード:2;") << QVariantMap{};
    QTest::newRow("ten records, as the first version wrote them")
        << design_records.first(10) << QVariantMap{};
    QStringList eleven = design_records.first(11);
    eleven[10] = "記号表示モード:1;";
    QTest::newRow("eleven records, as the version before ruby wrote them")
        << eleven << QVariantMap{{"markup as text", true}};
    // Records 13 and 14 would switch the break mode and the HTML type if they were read, so no
    // change shows they are not.
    QTest::newRow("records past twelve are ignored")
        << design_records + QStringList{"改行モード:1;", "HTMLモード:1;"} << QVariantMap{};
    // With fewer than ten records the folder record is absent, so the folder keeps its design
    // value; the records that are there still apply.
    QTest::newRow("fewer than ten records")
        << QStringList{"改行モード:1;", "タイトルモード:1;"}
        << QVariantMap{{"br", false}, {"title mode", "10"}, {"title enabled", false}};
    QTest::newRow("leading blank is part of the value")
        << with_record(1, " 改行モード:1;") << QVariantMap{{"br", false}};
}

void tst_settings::records_restore() {
    QFETCH(QStringList, records);
    QFETCH(QVariantMap, changes);
    QVariantMap expected = state(start());  // design values, no file yet
    // The folder is the tenth record. When it is present but empty, the dialog goes to the
    // program's folder. This is set before the row's own changes, so the row that names a folder
    // can override it.
    if (records.size() >= 10) expected["folder"] = program_folder();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // Assigning to an unknown key would quietly add it to the map, so a misspelt key in the
        // table is stopped here.
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        expected[it.key()] = it.value();
    }
    write_file(ini(), file_of(records));
    const QVariantMap restored = state(start());
    // Compared key by key, so that a failure names the setting and both values instead of just
    // saying that two maps differ.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(
            restored[it.key()] == it.value(),
            qPrintable(QString("%1: %2, expected %3")
                           .arg(it.key(), restored[it.key()].toString(), it.value().toString())));
    }
}

void tst_settings::missing_file_keeps_design_values() {
    const QVariantMap design = state(start());
    // Starting and reading must not create the file; only a save does.
    QVERIFY(!QFile::exists(ini()));
    QCOMPARE(state(start()), design);
    // With no file the folder is empty, while a file with an empty folder record gives the
    // program's folder.
    QCOMPARE(state(start())["folder"], QString());
}

void tst_settings::damaged_files_never_stop_the_start_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The bytes look random but are the same in every run, so a failure can be repeated. The
    // factor 7919 is odd, so each stretch of 256 bytes holds every byte value once, CR, LF and NUL
    // among them.
    QByteArray noise(4096, 0);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 256);
    QTest::newRow("random bytes") << noise;
    QTest::newRow("invalid code page 932") << QByteArray("\xFF\xFE\x81\r\n\x81:\xFC;\r\n");
    // 6 << 20 is 6291456 bytes in one single record, which tries a line of great length.
    QTest::newRow("no colons, no breaks") << QByteArray(6 << 20, 'x');
    QTest::newRow("only line breaks") << QByteArray(100000, '\n');
    QTest::newRow("nul bytes") << QByteArray(64, '\0');
    QTest::newRow("empty file") << QByteArray();
}

void tst_settings::damaged_files_never_stop_the_start() {
    QFETCH(QByteArray, bytes);
    write_file(ini(), bytes);
    frm_main* w = start();
    // Whatever the records held, the window is usable and converts.
    QVERIFY(w->color_text(0).size() <= 6);
    write_file(dir_->filePath("in.txt"), "x");
    w->set_text(text_box::input, dir_->filePath("in.txt"));
    w->set_text(text_box::output, dir_->filePath("out.htm"));
    // A damaged file may have left codes that are no colours, so all five are set to valid ones
    // before converting.
    for (int i = 0; i < 5; ++i)
        w->set_color_text(i, "000000");
    child<QPushButton>(w, "cmd_exec")->click();
    // The conversion must end in one prompt, and the page must then exist.
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    QVERIFY(QFile::exists(dir_->filePath("out.htm")));
}

void tst_settings::quit_with_no_writes_nothing() {
    // The text is no valid record, so the window keeps its design values, and the bytes show later
    // whether the file was touched.
    write_file(ini(), "old");
    frm_main* w = start();
    QVERIFY(show_active(w));
    prompt_seam::answer_next(prompt_answer::no);
    w->close();
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    // Answering no keeps the window open, so the same window can be closed a second time below.
    QVERIFY(w->isVisible());
    QCOMPARE(read_file(ini()), QByteArray("old"));
    prompt_seam::answer_next(prompt_answer::yes);
    w->close();
    QCOMPARE(prompt_seam::take_shown().size(), 1);
    QCOMPARE(read_file(ini()), file_of(design_records));
}

void tst_settings::program_start_draws_the_window_complete() {
    // The start main() makes: by the window's first picture its settings are restored, the
    // text it was opened with is in place and every control is shown.
    write_file(ini(), file_of(with_record(3, "前回使用タイトル:見出し;")));
    const QString text = dir_->filePath("memo.txt");
    // Watches the window's events and notes its state at the first paint event, before the window
    // handles it. Later paints are ignored because seen is then filled.
    struct first_picture : QObject {
        QVariantMap seen;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* window = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && seen.isEmpty()) {
                seen["title"] = window->findChild<QLineEdit*>("txt_title")->text();
                seen["text"] = window->findChild<QLineEdit*>("txt_text")->text();
                seen["output"] = window->findChild<QLineEdit*>("txt_output")->text();
                int hidden = 0;
                for (QWidget* control : window->findChildren<QWidget*>()) {
                    // Widgets without an object name are left out, so only named controls count as
                    // hidden.
                    if (!control->objectName().isEmpty() && !control->isVisible()) ++hidden;
                }
                seen["hidden"] = hidden;
            }
            // Returning false lets the event go on to the window, which still paints as usual.
            return false;
        }
    } picture;
    windows_.push_back(std::make_unique<frm_main>());
    frm_main* w = windows_.back().get();
    // The filter has to be in place before start_program, or the first paint could pass unseen.
    // This is why the test makes its window without start(), which would also load the settings
    // early.
    w->installEventFilter(&picture);
    start_program(*w, ini(), settings_location::beside_program, text);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // An exposed window may not have had its paint event yet, so this keeps the event loop running
    // until the filter has seen one.
    QTRY_VERIFY(!picture.seen.isEmpty());
    QCOMPARE(picture.seen["title"], "見出し");
    QCOMPARE(picture.seen["text"], text);
    // The output name is made from the text's own: memo.txt gives memo.htm in the same folder.
    QCOMPARE(picture.seen["output"], dir_->filePath("memo.htm"));
    QCOMPARE(picture.seen["hidden"], 0);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), child(w, "chk_title(0)"));
    w->removeEventFilter(&picture);
    w->hide();
}

void tst_settings::failed_save_is_reported_and_the_program_ends_data() {
    // The second column is the end of the expected message: with an old file it adds that the file
    // is still there, and for a first save it adds nothing.
    QTest::addColumn<QByteArray>("old");  // empty: no file yet
    QTest::addColumn<QString>("fate");
    QTest::newRow("old file kept")
        << QByteArray("改行モード:1;\r\n") << "\r\n元のファイルはそのまま残っています。";
    QTest::newRow("first save") << QByteArray() << QString();
}

void tst_settings::failed_save_is_reported_and_the_program_ends() {
    QFETCH(QByteArray, old);
    QFETCH(QString, fate);
    if (!old.isEmpty()) write_file(ini(), old);
    frm_main* w = start();
    QVERIFY(show_active(w));
    prompt_seam::answer_next(prompt_answer::yes);
    {
        // The twelve records need more than 64 bytes, so the save cannot finish. The inner braces
        // limit the object's life to the close, before the test goes on to its checks.
        file_size_limit small(64);
        w->close();
    }

    const QList<shown_prompt> shown = prompt_seam::take_shown();
    QCOMPARE(shown.size(), 2);
    NORVALE_CHECK_PROMPT(shown[1],
                         "設定ファイル「" + ini() +
                             "」を保存できませんでした。\r\n"
                             "ファイルが大きすぎて書き込めないようです。" +
                             fate,
                         prompt_kind::ok_only, program_title);
    QVERIFY(!w->isVisible());
    if (old.isEmpty()) {
        QVERIFY(!QFile::exists(ini()));
    } else {
        // The old file must be whole, byte for byte, not cut short at the limit.
        QCOMPARE(read_file(ini()), old);
    }
    // Hidden files are listed too, so a partly written file left behind under another name would
    // be found.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             old.isEmpty() ? QStringList() : QStringList{"norvale.ini"});
}

// Supplies main() with the application object that the windows need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_settings)
#include "tst_settings.moc"
