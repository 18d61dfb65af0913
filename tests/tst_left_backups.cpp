// Pages a write in place left half written: the writer's note beside its backup, finding
// what was left, and putting the old page back (or failing to, with the backup kept).
#include "core/output/left_backups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace norvale;

namespace {

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// When the backup at path was made: seconds from now.
void set_made(const QString& path, int seconds) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                          QFileDevice::FileModificationTime));
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

}  // namespace

class tst_left_backups : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writer_notes_the_page_while_it_writes_in_place();
    void what_is_left_data();
    void what_is_left();
    void stopped_while_the_backup_was_made_data();
    void stopped_while_the_backup_was_made();
    void put_back_data();
    void put_back();
    void failed_put_back_keeps_the_backup();
    void page_found_through_a_link();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    QString backups() const { return path("state/norvale/backup"); }
    // A backup of old for page as a stopped write leaves it, with its note when noted.
    QString leave_backup(const QString& page, const QByteArray& old, const QString& suffix,
                         bool noted = true);
    QStringList backup_folder_files() const {
        return QDir(backups()).entryList(QDir::Files, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_left_backups::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir().mkpath(backups()));
    qputenv("XDG_STATE_HOME", path("state").toLocal8Bit());
}

QString tst_left_backups::leave_backup(const QString& page, const QByteArray& old,
                                       const QString& suffix, bool noted) {
    const QString backup =
        backups() + u'/' + QFileInfo(page).fileName() + ".norvale-backup-" + suffix;
    write_file(backup, old);
    if (noted) {
        write_file(backup + ".page",
                   QFile::encodeName(page) + '\n' + QByteArray::number(old.size()) + '\n');
    }
    return backup;
}

void tst_left_backups::writer_notes_the_page_while_it_writes_in_place() {
    const QString page = path("out.htm");
    write_file(page, "old page");
    QStringList seen;
    output_hooks hooks;
    hooks.refuse_new_files = true;
    int told = -1, kept = -1;
    hooks.before_in_place_piece = [&](qint64) {
        // What a kill now would leave: the backup and its note naming the page.
        for (const QString& name : backup_folder_files())
            seen << read_file(backups() + u'/' + name);
        // Meanwhile another start leaves them alone, though the page is still as its backup.
        told = int(left_backups().size());
        kept = int(backup_folder_files().size());
    };
    output_file out(page, file_role::output, hooks);
    QVERIFY(!out.open());
    QVERIFY(out.write("new page, longer"));
    QVERIFY(!out.commit());
    QCOMPARE(seen, (QStringList{"old page", QFile::encodeName(page) + "\n8\n"}));
    QCOMPARE(told, 0);
    QCOMPARE(kept, 2);
    QCOMPARE(read_file(page), QByteArray("new page, longer"));
    QCOMPARE(backup_folder_files(), QStringList{});  // the note goes with its backup
}

void tst_left_backups::what_is_left_data() {
    QTest::addColumn<QByteArray>("page");    // what stands at the page, "<none>" for nothing
    QTest::addColumn<bool>("noted");         // the backup has its note
    QTest::addColumn<bool>("told");          // told as left half written
    QTest::addColumn<QStringList>("files");  // the backup folder afterwards
    const QString backup = "out.htm.norvale-backup-AAAAAA";
    const QString note = backup + ".page";
    QTest::newRow("torn page") << QByteArray("new pold page") << true << true
                               << QStringList{backup, note};
    QTest::newRow("page gone") << QByteArray("<none>") << true << true << QStringList{backup, note};
    // Stopped before the first byte of the page was written: nothing to offer, and the
    // copy is no longer needed.
    QTest::newRow("page as the backup") << QByteArray("old page") << true << false << QStringList{};
    // Left by an older program that wrote no notes: not told, and not touched.
    QTest::newRow("backup without its note")
        << QByteArray("new pold page") << false << false << QStringList{backup};
}

void tst_left_backups::what_is_left() {
    QFETCH(QByteArray, page);
    QFETCH(bool, noted);
    QFETCH(bool, told);
    QFETCH(QStringList, files);
    if (page != "<none>") write_file(path("out.htm"), page);
    const QString backup = leave_backup(path("out.htm"), "old page", "AAAAAA", noted);
    const QList<left_backup> left = left_backups();
    QCOMPARE(left.size(), told ? 1 : 0);
    if (told) {
        QCOMPARE(left[0].page, path("out.htm"));
        QCOMPARE(left[0].backup, backup);
        QCOMPARE(left[0].later, QStringList{});
    }
    QCOMPARE(backup_folder_files(), files);
}

void tst_left_backups::stopped_while_the_backup_was_made_data() {
    QTest::addColumn<QByteArray>("backup");  // what the backup holds, "<none>" for no file
    QTest::newRow("part of the old page") << QByteArray("old p");
    QTest::newRow("note alone") << QByteArray("<none>");
}

void tst_left_backups::stopped_while_the_backup_was_made() {
    QFETCH(QByteArray, backup);
    // The page was not touched yet: there is nothing to offer, and what was made goes.
    write_file(path("out.htm"), "old page");
    const QString made = leave_backup(path("out.htm"), "old page", "AAAAAA");
    if (backup == "<none>") {
        QVERIFY(QFile::remove(made));
    } else {
        write_file(made, backup);
    }
    QCOMPARE(left_backups().size(), 0);
    QCOMPARE(backup_folder_files(), QStringList{});
}

void tst_left_backups::put_back_data() {
    QTest::addColumn<bool>("refuse_new_files");  // the page's folder takes no new file
    QTest::addColumn<bool>("later_backup");      // a putting back stopped before, too
    QTest::newRow("beside the page") << false << false;
    QTest::newRow("over the page, in place") << true << false;
    QTest::newRow("after a stopped putting back") << true << true;
}

void tst_left_backups::put_back() {
    QFETCH(bool, refuse_new_files);
    QFETCH(bool, later_backup);
    write_file(path("out.htm"), "new pold page");
    const QString first = leave_backup(path("out.htm"), "old page", "AAAAAA");
    set_made(first, -60);
    if (later_backup) {
        // Made later (and named earlier), of the page as the first putting back had left it.
        set_made(leave_backup(path("out.htm"), "old pnew pold page", "0AAAAA"), 0);
    }
    const QList<left_backup> left = left_backups();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].backup, first);  // the first one made holds the old page
    QCOMPARE(left[0].later.size(), later_backup ? 1 : 0);
    output_hooks hooks;
    hooks.refuse_new_files = refuse_new_files;
    const auto error = norvale::put_back(left[0], hooks);
    QVERIFY2(!error, error ? qPrintable(error->path) : "");
    QCOMPARE(read_file(path("out.htm")), QByteArray("old page"));
    QCOMPARE(backup_folder_files(), QStringList{});
    QCOMPARE(left_backups().size(), 0);
}

void tst_left_backups::failed_put_back_keeps_the_backup() {
    // The page's folder is gone: nothing can be put there, and the old page stays where it is.
    const QString page = path("gone/out.htm");
    const QString backup = leave_backup(page, "old page", "AAAAAA");
    const QList<left_backup> left = left_backups();
    QCOMPARE(left.size(), 1);
    const auto error = norvale::put_back(left[0]);
    QVERIFY(error);
    QCOMPARE(error->reason, file_reason::folder_missing);
    QCOMPARE(error->old, old_file::lost);
    QCOMPARE(error->kept_at, backup);
    QCOMPARE(read_file(backup), QByteArray("old page"));
    QCOMPARE(left_backups().size(), 1);  // asked again next time
}

void tst_left_backups::page_found_through_a_link() {
    write_file(path("out.htm"), "new pold page");
    leave_backup(path("out.htm"), "old page", "AAAAAA");
    QVERIFY(QFile::link(path("out.htm"), path("link.htm")));
    const QList<left_backup> left = left_backups();
    QVERIFY(left_backup_for(left, path("link.htm")));
    QVERIFY(left_backup_for(left, path("out.htm")));
    QVERIFY(!left_backup_for(left, path("other.htm")));
}

QTEST_GUILESS_MAIN(tst_left_backups)
#include "tst_left_backups.moc"
