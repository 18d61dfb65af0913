// Output handed from the thread that makes it to one that writes it, so that the next
// piece is made while the last is written.
#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace norvale {

// Pieces are written in the order they were handed over. Whichever thread finds a piece
// waiting and nobody writing writes it: the maker writes its pieces itself when no writer
// thread has come (none could be started), and waits only for a write under way. A
// failed write drops every piece after it.
class write_behind {
public:
    // Writes one piece, with the tag it was handed over with; false when the write failed.
    // What it throws reaches the maker.
    using write_function = std::function<bool(const QByteArray& piece, qint64 tag)>;

    // buffers: pieces that may be on their way at once, beside the one being made.
    explicit write_behind(write_function write, int buffers = 2);
    write_behind(const write_behind&) = delete;
    write_behind& operator=(const write_behind&) = delete;

    // For the maker. Takes piece's bytes to be written and gives piece an emptied buffer of
    // one written before, so that making the next costs no new memory; false once a write
    // has failed.
    bool hand_over(QByteArray& piece, qint64 tag);
    // For the maker: returns once every piece handed over is written, false when one failed.
    bool drain();
    // For the maker, once it hands over no more: pieces not yet written are dropped, and
    // serve returns once the write under way, if any, has ended.
    void close();

    // For the writer thread: writes pieces as they come, until close.
    void serve();

private:
    struct piece_to_write {
        QByteArray bytes;
        qint64 tag = 0;
    };
    // Writes the oldest waiting piece, with lock held before and after but not meanwhile.
    void write_oldest(std::unique_lock<std::mutex>& lock);
    // Throws what a write threw, on the maker's thread.
    void rethrow_failure();

    write_function write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<piece_to_write> waiting_;
    std::vector<QByteArray> spare_;  // written, emptied, to be made into again
    bool writing_ = false;
    bool failed_ = false;
    bool closed_ = false;
    std::exception_ptr thrown_;
};

}  // namespace norvale
