/*
 * Checks, from one table of paths, how folder_of finds the folder part of a path and how
 * derive_output_path names the page that goes beside a text. A row holds a path with the folder
 * and the output expected for it, and the test calls both functions on that same path. The paths
 * are plain strings, so no file has to exist. The last rows depend on the platform: a backslash
 * separates folders on Windows and is an ordinary character of a name elsewhere.
 */
#include "core/convert/paths.h"

#include <QTest>

using namespace norvale;

class tst_paths : public QObject {
    Q_OBJECT
private slots:
    void folder_and_output_data();
    void folder_and_output();
};

void tst_paths::folder_and_output_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("output");
    QTest::newRow("text file") << "/docs/memo.txt"
                               << "/docs/"
                               << "/docs/memo.htm";
    QTest::newRow("two dots") << "/docs/a.b.txt"
                              << "/docs/"
                              << "/docs/a.b.htm";
    // With no dot in the name the whole name goes, not just an ending: /docs/readme gives
    // /docs/.htm, the same output as /docs/.profile below.
    QTest::newRow("no dot in the name") << "/docs/readme"
                                        << "/docs/"
                                        << "/docs/.htm";
    QTest::newRow("dot only at the start") << "/docs/.profile"
                                           << "/docs/"
                                           << "/docs/.htm";
    QTest::newRow("already htm") << "/docs/page.htm"
                                 << "/docs/"
                                 << "/docs/page.htm";
    QTest::newRow("other extension") << "/docs/notes.md"
                                     << "/docs/"
                                     << "/docs/notes.htm";
    // The search for a dot must stop at the last separator. If the dot in my.docs counted, the
    // output would be /my.htm.
    QTest::newRow("dot in a folder name") << "/my.docs/readme"
                                          << "/my.docs/"
                                          << "/my.docs/.htm";
    // A path that is not empty has a folder of at least its first character, so "memo.txt" gives
    // "m". The output still comes from the full name.
    QTest::newRow("no separator") << "memo.txt"
                                  << "m"
                                  << "memo.htm";
    QTest::newRow("separator only first") << "/memo.txt"
                                          << "/"
                                          << "/memo.htm";
    QTest::newRow("japanese") << "/文書/メモ.txt"
                              << "/文書/"
                              << "/文書/メモ.htm";
    // Nothing in gives nothing out; no bare ".htm" is made from an empty path.
    QTest::newRow("empty") << ""
                           << ""
                           << "";
#ifdef Q_OS_WIN
    QTest::newRow("backslashes") << "C:\\docs\\memo.txt"
                                 << "C:\\docs\\"
                                 << "C:\\docs\\memo.htm";
    QTest::newRow("mixed") << "C:\\docs/sub\\a.b.txt"
                           << "C:\\docs/sub\\"
                           << "C:\\docs/sub\\a.b.htm";
#else
    QTest::newRow("backslash is a name character") << "/docs/C:\\memo.txt"
                                                   << "/docs/"
                                                   << "/docs/C:\\memo.htm";
#endif
}

void tst_paths::folder_and_output() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, output);
    QCOMPARE(folder_of(path), folder);
    QCOMPARE(derive_output_path(path), output);
}

QTEST_GUILESS_MAIN(tst_paths)
#include "tst_paths.moc"
