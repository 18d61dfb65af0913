// Medians and spreads of paired timings, for the benchmarks that time the window.
#pragma once

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

struct spread {
    double median, least, most;
};

inline spread spread_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// norvale's times beside a reference window's, run in turn, and each pair's ratio.
struct series {
    std::vector<double> program, bare, ratio;
    void add(double p, double b) {
        program.push_back(p);
        bare.push_back(b);
        ratio.push_back(p / b);
    }
    // Prints one line without its end; returns the median ratio.
    double print(const char* what, const char* reference) const {
        const spread p = spread_of(program), b = spread_of(bare), r = spread_of(ratio);
        std::printf(
            "%s: norvale %.1f ms [%.1f-%.1f], %s %.1f ms [%.1f-%.1f], ratio %.3f [%.3f-%.3f]", what,
            p.median * 1e3, p.least * 1e3, p.most * 1e3, reference, b.median * 1e3, b.least * 1e3,
            b.most * 1e3, r.median, r.least, r.most);
        return r.median;
    }
};

// Times pair i of a series, norvale's run and the reference's, the reference first in every
// other pair: a start right after the other's end runs a little slower (a bare window timed
// against a copy of itself gave 1.02 when it always went first).
template <class Program, class Bare>
auto in_turns(int i, Program&& program, Bare&& bare) {
    if (i % 2 == 0) {
        auto p = program();
        return std::pair{p, bare()};
    }
    auto b = bare();
    return std::pair{program(), b};
}
