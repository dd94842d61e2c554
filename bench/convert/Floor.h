#ifndef QUINDLE_BENCH_Floor
#define QUINDLE_BENCH_Floor

// What a conversion cannot do without, measured on one thread: reading the run's bytes, one
// integer increment per channel and event, and compressing the EventInfo baskets that the
// conversion wrote, once with the file's own compressor and once with zlib alone.

#include <string>

namespace bench {

struct Floor {
    double read = 0, fills = 0, compress = 0, zlib = 0;
    double total() const { return read + fills + compress; }
    double zlibTotal() const { return read + fills + zlib; }
};

// run: the data file; rootfile: its conversion. False when either cannot be read.
bool measure_floor(const std::string &run, const std::string &rootfile, Floor &out);

} // namespace bench

#endif
