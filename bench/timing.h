// Medians and spreads of paired timings, for the benchmarks that time the window.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

struct spread {
    double median, least, most;
};

inline spread spread_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// norvale's times beside the bare window's, run in turn, and each pair's ratio.
struct series {
    std::vector<double> program, bare, ratio;
    void add(double p, double b) {
        program.push_back(p);
        bare.push_back(b);
        ratio.push_back(p / b);
    }
    // Prints one line without its end; returns the median ratio.
    double print(const char* what) const {
        const spread p = spread_of(program), b = spread_of(bare), r = spread_of(ratio);
        std::printf(
            "%s: norvale %.1f ms [%.1f-%.1f], bare Qt window %.1f ms [%.1f-%.1f], "
            "ratio %.3f [%.3f-%.3f]",
            what, p.median * 1e3, p.least * 1e3, p.most * 1e3, b.median * 1e3, b.least * 1e3,
            b.most * 1e3, r.median, r.least, r.most);
        return r.median;
    }
};
