/*
 * Checks how the main window's input and output boxes are filled, by the browse button and by
 * dropping files. A browse test queues the dialog's outcome with choose_next, a path or nullopt
 * for a cancel, then calls browse, reads the two boxes and collects the dialogs that would have
 * appeared with take_shown. The window keeps one dialog description between calls, so an earlier
 * choice decides what a later cancel does. Drop tests hand a QMimeData to drop_on and look at its
 * answer and at the same boxes.
 */
#include "gui_fixture.h"
#include "ui/frm_main.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <memory>

using namespace norvale;
using namespace norvale::testing;

class tst_file_selection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void choice_fills_input_and_proposes_output_data();
    void choice_fills_input_and_proposes_output();
    void first_cancel_empties_input_only();
    void later_cancel_brings_back_the_previous_choice();
    void dialog_shows_title_filter_and_folder();
    void qt_filter_reads_the_description_data();
    void qt_filter_reads_the_description();
    void dropped_files_fill_the_boxes_data();
    void dropped_files_fill_the_boxes();
    void dropped_text_on_the_title_stays_qts();

private:
    // The outcome has to be queued before this call. mouseClick delivers its events before it
    // returns, so the boxes can be read straight afterwards.
    void browse() { QTest::mouseClick(child(w(), "cmd_text"), Qt::LeftButton); }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(w(), name); }
    QWidget* w() { return window_.get(); }
    std::unique_ptr<frm_main> window_;
};

// Both seams are begun before the window exists, so nothing the window does while it is built or
// loaded comes ahead of them.
void tst_file_selection::init() {
    prompt_seam::begin();
    file_dialog_seam::begin();
    window_ = std::make_unique<frm_main>();
    window_->load();
    QVERIFY(show_active(w()));
}

void tst_file_selection::cleanup() {
    window_.reset();
    end_gui_test();
}

void tst_file_selection::choice_fills_input_and_proposes_output_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("output");
    QTest::newRow("text file") << "/docs/memo.txt"
                               << "/docs/memo.htm";
    QTest::newRow("two dots") << "/docs/a.b.txt"
                              << "/docs/a.b.htm";
    QTest::newRow("no dot in the name") << "/docs/readme"
                                        << "/docs/.htm";
    QTest::newRow("dot only at the start") << "/docs/.profile"
                                           << "/docs/.htm";
    QTest::newRow("htm gives itself") << "/docs/page.htm"
                                      << "/docs/page.htm";
    QTest::newRow("no separator") << "memo.txt"
                                  << "memo.htm";
#ifdef Q_OS_WIN
    // On Windows the backslash also ends the folder part, so readme counts as a name without a dot
    // and the folder is kept.
    QTest::newRow("backslash folder") << "C:\\docs\\memo.txt"
                                      << "C:\\docs\\memo.htm";
    QTest::newRow("backslash, no dot") << "C:\\docs\\readme"
                                       << "C:\\docs\\.htm";
#else
    // Here a backslash is an ordinary character of a name.
    QTest::newRow("backslash in a name") << "/docs/C:\\memo.txt"
                                         << "/docs/C:\\memo.htm";
#endif
}

void tst_file_selection::choice_fills_input_and_proposes_output() {
    QFETCH(QString, chosen);
    QFETCH(QString, output);
    // Text already in the output box does not hold back the proposal; it is replaced.
    edit("txt_output")->setText("typed before");
    file_dialog_seam::choose_next(chosen);
    browse();
    QCOMPARE(edit("txt_text")->text(), chosen);
    QCOMPARE(edit("txt_output")->text(), output);
    QCOMPARE(window_->common_dialog().file_name, chosen);
    QCOMPARE(window_->common_dialog().initial_folder, chosen);  // the full path, not its folder
    QCOMPARE(file_dialog_seam::take_shown().size(), 1);
}

// Before any choice the remembered file name is empty, and a cancel puts that into the input box
// over what was typed. No output is proposed from it, so the output box keeps its text.
void tst_file_selection::first_cancel_empties_input_only() {
    edit("txt_text")->setText("/typed/in.txt");
    edit("txt_output")->setText("/typed/out.htm");
    file_dialog_seam::choose_next(std::nullopt);
    browse();
    QCOMPARE(edit("txt_text")->text(), QString());
    QCOMPARE(edit("txt_output")->text(), QStringLiteral("/typed/out.htm"));
    QCOMPARE(file_dialog_seam::take_shown().size(), 1);
}

void tst_file_selection::later_cancel_brings_back_the_previous_choice() {
    file_dialog_seam::choose_next(QStringLiteral("/docs/memo.txt"));
    browse();
    // Both boxes are changed by hand in between, so finding the earlier paths again shows that the
    // cancel wrote them back from the remembered choice and did not just leave the boxes alone.
    edit("txt_text")->setText("/elsewhere/x.txt");
    edit("txt_output")->setText("/elsewhere/x.htm");
    file_dialog_seam::choose_next(std::nullopt);
    browse();
    QCOMPARE(edit("txt_text")->text(), QStringLiteral("/docs/memo.txt"));
    QCOMPARE(edit("txt_output")->text(), QStringLiteral("/docs/memo.htm"));
    const QList<open_file_dialog> shown = file_dialog_seam::take_shown();
    // A failed comparison ends the test here, which keeps the indexing below within the list.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].initial_folder, QStringLiteral("/docs/memo.txt"));
    QCOMPARE(shown[1].file_name, QStringLiteral("/docs/memo.txt"));
}

void tst_file_selection::dialog_shows_title_filter_and_folder() {
    window_->set_dialog_initial_folder("/start/");
    file_dialog_seam::choose_next(std::nullopt);
    browse();
    const QList<open_file_dialog> shown = file_dialog_seam::take_shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("HTMLにしたいテキストファイルを選んでね"));
    QCOMPARE(shown[0].filter,
             QStringLiteral("テキストファイル(*.txt) | *.txt | すべてのファイル(*) | *"));
    // The window's filter separates its parts with bars, while Qt wants descriptions with their
    // patterns in brackets, joined by two semicolons; qt_name_filter makes the one from the other.
    QCOMPARE(qt_name_filter(shown[0].filter),
             QStringLiteral("テキストファイル(*.txt);;すべてのファイル(*)"));
    QCOMPARE(shown[0].initial_folder, QStringLiteral("/start/"));
    QCOMPARE(shown[0].file_name, QString());
}

// Parts are read in pairs, description then pattern, with the spaces around the bars dropped. The
// pattern is added in brackets when the description has none: Text and *.txt become Text (*.txt),
// while a description that already shows its pattern does not get it twice. A lone description
// without a bar passes through.
void tst_file_selection::qt_filter_reads_the_description_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("pattern already in the description") << "テキストファイル(*.txt) | *.txt"
                                                        << "テキストファイル(*.txt)";
    QTest::newRow("pattern only after the bar") << "Text | *.txt"
                                                << "Text (*.txt)";
    QTest::newRow("no bar") << "All (*)"
                            << "All (*)";
    QTest::newRow("two pairs") << "Text | *.txt | All | *"
                               << "Text (*.txt);;All (*)";
}

void tst_file_selection::qt_filter_reads_the_description() {
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(qt_name_filter(filter), qt);
}

// A file dropped on the window or the input box works like a choice: it fills the input and
// proposes an output. On the output box it sets that box alone, so the input still reads in. A
// link that is not a local file is refused and changes neither box.
void tst_file_selection::dropped_files_fill_the_boxes_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("on the window") << "frm_main"
                                   << "file:///docs/memo.txt" << true << "/docs/memo.txt"
                                   << "/docs/memo.htm";
    QTest::newRow("on 読み込みファイル") << "txt_text"
                                         << "file:///docs/memo.txt" << true << "/docs/memo.txt"
                                         << "/docs/memo.htm";
    QTest::newRow("on 書き出しファイル") << "txt_output"
                                         << "file:///docs/page.htm" << true << "in"
                                         << "/docs/page.htm";
    QTest::newRow("a name with a space, escaped in the link")
        << "txt_text"
        << "file:///docs/my%20memo.txt" << true << "/docs/my memo.txt"
        << "/docs/my memo.htm";
    QTest::newRow("a web address, refused") << "txt_text"
                                            << "https://example.org/a.txt" << false << "in"
                                            << "out";
    QTest::newRow("a web address on the window, refused")
        << "frm_main"
        << "https://example.org/a.txt" << false << "in"
        << "out";
}

void tst_file_selection::dropped_files_fill_the_boxes() {
    QFETCH(QString, target);
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // Markers that show in the result whether a box was left untouched.
    edit("txt_text")->setText("in");
    edit("txt_output")->setText("out");
    QMimeData mime;
    mime.setUrls({QUrl(url)});
    mime.setText(url);  // file managers offer the link as text too
    // A lookup among the window's children would not find the window itself, so that target is
    // taken directly.
    QWidget* on = target == "frm_main" ? w() : child(w(), target);
    // The refused rows also show that the link's text does not end up in the box, which a line
    // edit's own handling of dropped text would do.
    QCOMPARE(drop_on(on, &mime), accepted);
    QCOMPARE(edit("txt_text")->text(), input);
    QCOMPARE(edit("txt_output")->text(), output);
}

// A drop that carries text and no link has to get past the file handling to QLineEdit, which
// inserts it as usual.
void tst_file_selection::dropped_text_on_the_title_stays_qts() {
    QMimeData mime;
    mime.setText("dropped");
    QVERIFY(drop_on(edit("txt_title"), &mime));
    QCOMPARE(edit("txt_title")->text(), QStringLiteral("dropped"));
}

QTEST_MAIN(tst_file_selection)
#include "tst_file_selection.moc"
