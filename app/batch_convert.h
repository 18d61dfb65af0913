// `norvale --convert`: converts each text to a page with core's Convert, no window and
// nothing of the GUI, and tells what failed on standard error.
#pragma once

#include "app/batch_options.h"

#include <atomic>
#include <cstdio>

namespace norvale {

struct batch_streams {
    std::FILE* out = stdout;  // a page asked for on standard output
    std::FILE* err = stderr;
    std::FILE* in = stdin;
    bool progress_line = false;  // err is a terminal: work that lasts shows its progress
    // Set from outside (Ctrl+C): the pages being written are given up, no other is begun.
    const std::atomic<bool>* interrupted = nullptr;
};

// Converts every file of batch; the exit status: 0 when every page was written (or kept
// as asked), 1 when any text failed, 130 when interrupted.
int run_batch(const batch_options& batch, const batch_streams& streams, bool japanese);

// The whole of `norvale --convert ...`, from main().
int run_batch_command(int argc, char** argv);

}  // namespace norvale
