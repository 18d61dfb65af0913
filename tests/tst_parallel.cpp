// The workers a conversion forks its parts onto: every part runs once, what a part throws
// reaches the caller after all have ended, and parts that fork parts of their own never
// wait for a free worker.
#include "core/work/parallel.h"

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

QTEST_GUILESS_MAIN(tst_parallel)
#include "tst_parallel.moc"
