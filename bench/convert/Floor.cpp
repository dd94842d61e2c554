#include "Floor.h"

#include "BenchUtil.h"
#include "RootFileReader.h"
#include "store/Compression.h"

#include <cstdint>
#include <vector>

namespace bench {

namespace {

using Bytes = std::vector<uint8_t>;

// The ADC values of every entry of an ADC basket payload (10-byte entry header, then 256
// big-endian values; the offset table after the entries is not read).
void adc_values(const Bytes &basket, std::vector<uint16_t> &out) {
    constexpr size_t kEntry = 10 + 2 * 256;
    for (size_t at = 0; at + kEntry <= basket.size(); at += kEntry) {
        const uint8_t *p = basket.data() + at + 10;
        for (int c = 0; c < 256; ++c)
            out.push_back(static_cast<uint16_t>(p[2 * c] << 8 | p[2 * c + 1]));
    }
}

double compress_all(const std::vector<Bytes> &baskets, rootlite::Compressor &c) {
    Bytes out(64 * 1024);
    const auto t0 = Clock::now();
    size_t total = 0;
    for (const Bytes &b : baskets) {
        if (out.size() < b.size()) out.resize(b.size());
        total += rootlite::CompressInto(b.data(), b.size(), c, out.data(), b.size());
    }
    const double s = seconds_since(t0);
    return total ? s : -1;
}

} // namespace

bool measure_floor(const std::string &run, const std::string &rootfile, Floor &out) {
    rootread::File r;
    if (!r.Open(rootfile)) return false;
    std::vector<rootread::Key> records;
    std::string err;
    if (!r.Records(records, err)) return false;
    std::vector<Bytes> baskets;
    std::vector<uint16_t> adc;
    for (const auto &k : records) {
        if (k.className != "TBasket" || k.title != "EventInfo") continue;
        baskets.emplace_back();
        if (!r.Payload(k, baskets.back(), err)) return false;
        if (k.name == "ADC") adc_values(baskets.back(), adc);
    }
    unsigned checksum = 0;
    auto t0 = Clock::now();
    if (read_floor(run, checksum) < 0) return false;
    out.read = seconds_since(t0);

    std::vector<uint64_t> counts(256 * 1025, 0);
    t0 = Clock::now();
    for (size_t i = 0; i < adc.size(); i += 256)
        for (size_t c = 0; c < 256; ++c) {
            const unsigned v = adc[i + c];
            ++counts[c * 1025 + (v < 1024 ? v : 1024)];
        }
    out.fills = seconds_since(t0) + 1e-12 * static_cast<double>(counts[checksum % 7]);

    out.compress.clear();
    for (const char *library : rootlite::CompressionLibraries()) {
        auto c = rootlite::MakeCompressorWith(library, 1);
        out.compress.push_back(compress_all(baskets, *c));
        if (out.compress.back() < 0) return false;
    }
    return true;
}

} // namespace bench
