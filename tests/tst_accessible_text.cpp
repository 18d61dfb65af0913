// What a screen reader is told of the text boxes and the progress dialog: the item at an
// offset for every boundary (the end of the text included, where Qt's own interface loops
// for good), one attribute run over the whole text, the focus said before the caret, and
// the dialog's words as it opens and as it moves to saving.
#include "gui_fixture.h"
#include "ui/accessible_text.h"
#include "ui/text_box.h"
#include "ui/work_dialog.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace norvale;
using namespace norvale::testing;

Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

class tst_accessible_text : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { end_gui_test(); }

    void item_at_offset_data();
    void item_at_offset();
    void box_answers_at_every_offset_of_every_boundary();
    void box_edits_as_typing_does();
    void focus_is_said_before_the_caret_of_an_entered_box();
    void progress_dialog_says_what_it_does();
};

void tst_accessible_text::item_at_offset_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("kind");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const auto c = QAccessible::CharBoundary, w = QAccessible::WordBoundary,
               s = QAccessible::SentenceBoundary, l = QAccessible::LineBoundary;
    QTest::newRow("character in the middle") << "CCCC99" << 3 << c << 3 << 4;
    QTest::newRow("character at the end is none") << "CCCC99" << 6 << c << 6 << 6;
    QTest::newRow("a pair of surrogates is one character") << "a\U0002000Bb" << 1 << c << 1 << 3;
    QTest::newRow("word at the start") << "CCCC99" << 0 << w << 0 << 6;
    QTest::newRow("word at the end is the last word") << "CCCC99" << 6 << w << 0 << 6;
    QTest::newRow("word in a path") << "/tmp/memo.txt" << 6 << w << 5 << 9;
    QTest::newRow("the dot of a file's ending") << "/tmp/memo.txt" << 9 << w << 9 << 10;
    QTest::newRow("space between words") << "two words" << 3 << w << 3 << 4;
    QTest::newRow("word after the space") << "two words" << 4 << w << 4 << 9;
    QTest::newRow("a kanji is a word") << "日本語" << 1 << w << 1 << 2;
    QTest::newRow("sentence at the end is the last") << "One. Two" << 8 << s << 5 << 8;
    QTest::newRow("first sentence with its space") << "One. Two" << 2 << s << 0 << 5;
    QTest::newRow("line is the whole box") << "two words" << 5 << l << 0 << 9;
    QTest::newRow("line at the end") << "two words" << 9 << l << 0 << 9;
    QTest::newRow("empty box, word") << "" << 0 << w << 0 << 0;
    QTest::newRow("empty box, line") << "" << 0 << l << 0 << 0;
    QTest::newRow("-1 is the end") << "CCCC99" << -1 << w << 0 << 6;
    QTest::newRow("past the end is nothing") << "CCCC99" << 7 << w << -1 << -1;
    QTest::newRow("before the start is nothing") << "CCCC99" << -3 << c << -1 << -1;
}

void tst_accessible_text::item_at_offset() {
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, kind);
    QFETCH(int, start);
    QFETCH(int, end);
    const text_range got = text_item_at(text, offset, kind);
    QCOMPARE(got.start, start);
    QCOMPARE(got.end, end);
}

void tst_accessible_text::box_answers_at_every_offset_of_every_boundary() {
    install_accessible_text();
    text_box_widget box;
    box.setText(QStringLiteral("Two words. 日本語です"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&box);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 16);
    QCOMPARE(face->text(QAccessible::Value), box.text());
    const int length = text->characterCount();
    for (const auto kind :
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
          QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
        int covered = 0;  // the items at the offsets, in turn, make up the text
        for (int offset = 0; offset <= length; ++offset) {
            int start = -2, end = -2;
            const QString at = text->textAtOffset(offset, kind, &start, &end);
            QVERIFY2(
                start <= std::min(offset, length) && end >= std::min(offset, length),
                qPrintable(
                    QStringLiteral("%1 at %2: %3-%4").arg(kind).arg(offset).arg(start).arg(end)));
            QCOMPARE(at, box.text().mid(start, end - start));
            if (start == covered) covered = end;
            int before_start, before_end, after_start, after_end;
            text->textBeforeOffset(offset, kind, &before_start, &before_end);
            text->textAfterOffset(offset, kind, &after_start, &after_end);
            if (start > 0) QCOMPARE(before_end, start);
            if (end < length) QCOMPARE(after_start, end);
            // One run of attributes over all of it, wherever it is asked.
            int run_start, run_end;
            text->attributes(offset, &run_start, &run_end);
            QCOMPARE(run_start, 0);
            QCOMPARE(run_end, length);
        }
        QCOMPARE(covered, length);
    }
    // The caret, asked for as -2.
    box.setCursorPosition(3);
    int start, end;
    QCOMPARE(text->textAtOffset(-2, QAccessible::WordBoundary, &start, &end), QStringLiteral(" "));
}

void tst_accessible_text::box_edits_as_typing_does() {
    install_accessible_text();
    text_box_widget box;
    box.setText(QStringLiteral("CCCC99"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&box);
    QAccessibleEditableTextInterface* edit = face->editableTextInterface();
    QVERIFY(edit);
    edit->replaceText(4, 6, QStringLiteral("00"));
    QCOMPARE(box.text(), QStringLiteral("CCCC00"));
    edit->insertText(0, QStringLiteral("a\r\nb"));  // one line, as a paste makes it
    QCOMPARE(box.text(), QStringLiteral("a bCCCC00"));
    edit->deleteText(0, 3);
    QCOMPARE(box.text(), QStringLiteral("CCCC00"));
    face->textInterface()->setSelection(0, 1, 3);
    QCOMPARE(box.selectedText(), QStringLiteral("CC"));
    int start, end;
    face->textInterface()->selection(0, &start, &end);
    QCOMPARE(QPair(start, end), QPair(1, 3));
    box.setReadOnly(true);
    edit->deleteText(0, 6);
    QCOMPARE(box.text(), QStringLiteral("CCCC00"));
}

void tst_accessible_text::focus_is_said_before_the_caret_of_an_entered_box() {
    // The events in the order Qt sends them as Tab enters a box: the caret (and the
    // selection of its text) first, while the box already has the focus, then the focus.
    QWidget window;
    auto* other = new text_box_widget(&window);
    auto* entered = new text_box_widget(&window);
    entered->setText(QStringLiteral("CCCC99"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(other);
    layout->addWidget(entered);
    QVERIFY(show_active(&window));
    other->setFocus();
    QAccessibleEvent focus_other(other, QAccessible::Focus);
    QVERIFY(announce_in_order(&focus_other));

    entered->setFocus();
    QAccessibleTextCursorEvent caret(entered, 6);
    QAccessibleTextSelectionEvent selection(entered, 0, 6);
    QVERIFY(!announce_in_order(&caret));
    QVERIFY(!announce_in_order(&selection));
    QAccessibleEvent focus_entered(entered, QAccessible::Focus);
    QVERIFY(announce_in_order(&focus_entered));
    // Once it is said to have the focus, its caret moves are told, and so are those of a
    // box without the focus (a text set from code).
    QVERIFY(announce_in_order(&caret));
    QVERIFY(announce_in_order(&selection));
    QAccessibleTextCursorEvent elsewhere(other, 0);
    QVERIFY(announce_in_order(&elsewhere));
}

void tst_accessible_text::progress_dialog_says_what_it_does() {
    const QString what = QStringLiteral("「big.txt」をHTMLにしています…");
    work_dialog dialog(what, nullptr);
    QVERIFY(show_active(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("norvale"));
    QCOMPARE(dialog.accessibleDescription(), what);
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QPushButton*>("progress_cancel"));
    dialog.show_saving();
    QCOMPARE(dialog.accessibleDescription(), QStringLiteral("ページを保存しています…"));
    QCOMPARE(dialog.findChild<QLabel*>("progress_label")->text(),
             QStringLiteral("ページを保存しています…"));
    // The focus leaves the disabled Cancel for the dialog, which a screen reader says anew.
    QCOMPARE(QApplication::focusWidget(), &dialog);
    dialog.hide();
}

QTEST_MAIN(tst_accessible_text)
#include "tst_accessible_text.moc"
