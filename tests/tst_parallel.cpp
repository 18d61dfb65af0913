// The workers a conversion forks its parts onto: every part runs once, what a part throws
// reaches the caller after all have ended, and parts that fork parts of their own never
// wait for a free worker. And the page's writing behind its making: in order, whether or
// not a writer thread comes, and ended by the first failed write.
#include "core/work/parallel.h"
#include "core/work/write_behind.h"

#include <QList>
#include <QTest>
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace norvale;

class tst_parallel : public QObject {
    Q_OBJECT
private slots:
    void every_part_runs_once_data();
    void every_part_runs_once();
    void what_a_part_throws_reaches_the_caller_data();
    void what_a_part_throws_reaches_the_caller();
    void pieces_are_written_behind_in_order_data();
    void pieces_are_written_behind_in_order();
};

void tst_parallel::every_part_runs_once_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("nested");  // parts each part forks, on the same workers
    QTest::newRow("one part") << 4 << 1 << 0;
    QTest::newRow("more parts than workers") << 2 << 9 << 0;
    QTest::newRow("one worker, nested") << 1 << 3 << 8;
    QTest::newRow("eight workers, nested") << 8 << 3 << 8;
    QTest::newRow("no parts") << 4 << 0 << 0;
}

void tst_parallel::every_part_runs_once() {
    QFETCH(int, workers);
    QFETCH(int, parts);
    QFETCH(int, nested);
    worker_set set(workers);
    // Run a few times: the workers stay for the next call.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::atomic<int>> runs(size_t(parts * (nested + 1)));
        std::thread::id first_part_thread;
        set.run(parts, [&](int i) {
            if (i == 0) first_part_thread = std::this_thread::get_id();
            ++runs[size_t(i * (nested + 1))];
            set.run(nested, [&](int k) { ++runs[size_t(i * (nested + 1) + 1 + k)]; });
        });
        for (const std::atomic<int>& n : runs)
            QCOMPARE(n.load(), 1);
        if (parts > 0) QCOMPARE(first_part_thread, std::this_thread::get_id());
    }
}

void tst_parallel::what_a_part_throws_reaches_the_caller_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("throwing");  // the part that throws
    QTest::addColumn<bool>("nested");   // from a part a part forked
    QTest::newRow("the caller's part") << 4 << 0 << false;
    QTest::newRow("a worker's part") << 4 << 5 << false;
    QTest::newRow("the last part, one worker") << 1 << 7 << false;
    QTest::newRow("a nested part") << 4 << 3 << true;
}

void tst_parallel::what_a_part_throws_reaches_the_caller() {
    QFETCH(int, workers);
    QFETCH(int, throwing);
    QFETCH(bool, nested);
    worker_set set(workers);
    std::atomic<int> running{0};
    auto part = [&](int i) {
        ++running;
        if (i == throwing) {
            --running;
            throw std::bad_alloc();
        }
        // The others take a while, so that they are still running when it throws.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
    };
    bool caught = false;
    try {
        if (nested) {
            set.run(2, [&](int i) {
                if (i == 1) set.run(8, part);
            });
        } else {
            set.run(8, part);
        }
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    QVERIFY(caught);
    // Thrown only once every part that had begun has ended.
    QCOMPARE(running.load(), 0);
    // The workers are free for the next call.
    std::atomic<int> after{0};
    set.run(4, [&](int) { ++after; });
    QCOMPARE(after.load(), 4);
}

void tst_parallel::pieces_are_written_behind_in_order_data() {
    QTest::addColumn<bool>("writer");    // a writer thread serves the pieces
    QTest::addColumn<int>("failing");    // the piece whose write fails, or -1
    QTest::addColumn<bool>("throwing");  // that write throws instead of failing
    QTest::newRow("a writer thread") << true << -1 << false;
    QTest::newRow("no writer thread comes") << false << -1 << false;
    QTest::newRow("a failed write, writer thread") << true << 3 << false;
    QTest::newRow("a failed write, no writer thread") << false << 3 << false;
    QTest::newRow("the last write fails") << true << 19 << false;
    QTest::newRow("a write throws") << true << 5 << true;
}

void tst_parallel::pieces_are_written_behind_in_order() {
    QFETCH(bool, writer);
    QFETCH(int, failing);
    QFETCH(bool, throwing);
    constexpr int pieces = 20;
    QList<qint64> written;  // the tags, in the order written
    std::atomic<qint64> begun{-1};
    write_behind behind([&](const QByteArray& piece, qint64 tag) {
        begun = tag;
        // Slower than the making, so that the maker finds no buffer free; the last one
        // slower still, so that the writer thread is still at it when the maker drains.
        std::this_thread::sleep_for(std::chrono::milliseconds(tag == pieces - 1 ? 20 : 1));
        if (tag == failing) {
            if (throwing) throw std::bad_alloc();
            return false;
        }
        if (piece != QByteArray::number(tag)) return false;
        written << tag;
        return true;
    });
    int handed = 0;
    bool drained = false, caught = false;
    qsizetype written_when_drained = -1;
    bool emptied = true, told_again = true;
    std::thread writer_thread;
    if (writer) writer_thread = std::thread([&] { behind.serve(); });
    try {
        for (QByteArray piece; handed < pieces; ++handed) {
            piece.append(QByteArray::number(handed));
            if (!behind.hand_over(piece, handed)) {
                // And so it stays for a maker that asks again.
                QByteArray again("again");
                told_again = !behind.hand_over(again, handed + 1);
                break;
            }
            emptied = emptied && piece.isEmpty();  // an emptied buffer to make the next in
        }
        if (handed == pieces) {
            if (writer) {
                while (begun != pieces - 1)
                    std::this_thread::yield();
            }
            drained = behind.drain();
            written_when_drained = written.size();  // what comes after is written after it
        }
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    // Time for a writer thread to write what it should not, after a failure.
    if (writer) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    behind.close();
    if (writer_thread.joinable()) writer_thread.join();
    QCOMPARE(caught, throwing);
    QVERIFY(emptied);
    QVERIFY(told_again);
    const int good = failing < 0 ? pieces : failing;
    QList<qint64> expected;
    for (int i = 0; i < good; ++i)
        expected << i;
    QCOMPARE(written, expected);
    QCOMPARE(drained, failing < 0);
    if (drained) QCOMPARE(written_when_drained, qsizetype(pieces));
    // The maker learns of a failure within the few pieces that may be on their way.
    if (failing >= 0) QVERIFY(handed <= failing + 2);
}

QTEST_GUILESS_MAIN(tst_parallel)
#include "tst_parallel.moc"
