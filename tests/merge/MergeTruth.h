#ifndef QUINDLE_TESTS_MergeTruth
#define QUINDLE_TESTS_MergeTruth

// Fills worked out by hand for the merge tests: which cell a value falls into on a uniform
// axis, and the sums ROOT keeps per cell and per histogram, from the list of fills alone.

#include <cmath>
#include <vector>

struct Axis1 {
    int n;
    double lo, hi;
    // ROOT's cell: 0 below, n + 1 at and above the upper edge.
    int cell(double x) const {
        if (x < lo) return 0;
        if (x >= hi) return n + 1;
        return 1 + static_cast<int>(std::floor((x - lo) / (hi - lo) * n));
    }
    bool inside(double x) const { return x >= lo && x < hi; }
};

struct Fill {
    double x, y, w;
};

// A 1D or 2D histogram's truth: contents, sums of w^2, entries and the running sums of the
// fills inside the axes (fTsumw, fTsumw2, fTsumwx, fTsumwx2, fTsumwy, fTsumwy2, fTsumwxy).
struct HistTruth {
    Axis1 x, y;
    bool twoD;
    std::vector<double> sumw, sumw2, sumwy, sumwy2; // per cell; y sums for profiles
    double entries = 0, stats[7] = {0, 0, 0, 0, 0, 0, 0};
    double pstats[2] = {0, 0}; // profiles: sums of w*v and w*v*v inside the axes

    HistTruth(Axis1 ax, Axis1 ay, bool two) : x(ax), y(ay), twoD(two) {
        const size_t cells = static_cast<size_t>(x.n + 2) * (twoD ? y.n + 2 : 1);
        sumw.assign(cells, 0);
        sumw2 = sumwy = sumwy2 = sumw;
    }
    int cellOf(const Fill &f) const {
        return twoD ? x.cell(f.x) + (x.n + 2) * y.cell(f.y) : x.cell(f.x);
    }
    // A histogram fill (y the second coordinate when twoD).
    void add(const Fill &f) {
        const int c = cellOf(f);
        sumw[c] += f.w;
        sumw2[c] += f.w * f.w;
        entries += 1;
        if (!x.inside(f.x) || (twoD && !y.inside(f.y))) return;
        stats[0] += f.w;
        stats[1] += f.w * f.w;
        stats[2] += f.w * f.x;
        stats[3] += f.w * f.x * f.x;
        if (twoD) {
            stats[4] += f.w * f.y;
            stats[5] += f.w * f.y * f.y;
            stats[6] += f.w * f.x * f.y;
        }
    }
    // A profile fill: value v at x (and y when twoD).
    void addProfile(const Fill &f, double v) {
        const int c = cellOf(f);
        sumw[c] += f.w;
        sumw2[c] += f.w * f.w;
        sumwy[c] += f.w * v;
        sumwy2[c] += f.w * v * v;
        entries += 1;
        if (!x.inside(f.x) || (twoD && !y.inside(f.y))) return;
        stats[0] += f.w;
        stats[1] += f.w * f.w;
        stats[2] += f.w * f.x;
        stats[3] += f.w * f.x * f.x;
        pstats[0] += f.w * v;
        pstats[1] += f.w * v * v;
    }
};

#endif
