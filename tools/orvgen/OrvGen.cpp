#include "OrvGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace orvgen {

double NoiseAtBias(double bias) {
    return 0.5 + bias / 300.0;
}

namespace {

// xoshiro256** seeded through splitmix64: the same stream on every platform.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) {
        for (std::uint64_t &word : _s) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }
    std::uint64_t next() {
        std::uint64_t result = rotl(_s[1] * 5, 7) * 9;
        std::uint64_t t = _s[1] << 17;
        _s[2] ^= _s[0];
        _s[3] ^= _s[1];
        _s[1] ^= _s[2];
        _s[0] ^= _s[3];
        _s[2] ^= t;
        _s[3] = rotl(_s[3], 45);
        return result;
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    int below(int n) { return static_cast<int>(uniform() * n); }

  private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t _s[4];
};

// Standard normal quantiles at 65536 equally likely points, rescaled to unit variance:
// four samples per random word, and no library distribution whose output could change.
class GaussTable {
  public:
    GaussTable() : _v(kSize) {
        double sum2 = 0.0;
        for (int i = 0; i < kSize; ++i) {
            _v[i] = quantile((i + 0.5) / kSize);
            sum2 += _v[i] * _v[i];
        }
        double scale = 1.0 / std::sqrt(sum2 / kSize);
        for (double &v : _v)
            v *= scale;
    }
    double operator[](std::uint32_t i) const { return _v[i & (kSize - 1)]; }

  private:
    static constexpr int kSize = 1 << 16;

    // Acklam's rational approximation, relative error below 1.2e-9.
    static double quantile(double p) {
        static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,
                                   -2.759285104469687e+02, 1.383577518672690e+02,
                                   -3.066479806614716e+01, 2.506628277459239e+00};
        static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02,
                                   -1.556989798598866e+02, 6.680131188771972e+01,
                                   -1.328068155288572e+01};
        static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01,
                                   -2.400758277161838e+00, -2.549732539343734e+00,
                                   4.374664141464968e+00,  2.938163982698783e+00};
        static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01,
                                   2.445134137142996e+00, 3.754408661907416e+00};
        const double low = 0.02425;
        if (p < low) {
            double q = std::sqrt(-2 * std::log(p));
            return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
                   ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
        }
        if (p > 1 - low) return -quantile(1 - p);
        double q = p - 0.5, r = q * q;
        return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
               (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }

    std::vector<double> _v;
};

const GaussTable &gauss_table() {
    static const GaussTable table;
    return table;
}

// Little-endian output, written to the file in 1 MiB pieces.
class Output {
  public:
    explicit Output(std::FILE *f) : _f(f) { _buf.reserve(kChunk + 4096); }
    // n more bytes at the end of the buffer, to be written by the caller.
    unsigned char *grow(std::size_t n) {
        std::size_t old = _buf.size();
        _buf.resize(old + n);
        return _buf.data() + old;
    }
    void u8(unsigned v) { _buf.push_back(static_cast<unsigned char>(v)); }
    void u16(unsigned v) { put16(grow(2), v); }
    void u32(std::uint32_t v) { put32(grow(4), v); }
    void u64(std::uint64_t v) {
        unsigned char *p = grow(8);
        put32(p, static_cast<std::uint32_t>(v));
        put32(p + 4, static_cast<std::uint32_t>(v >> 32));
    }
    void f64(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        u64(bits);
    }
    static void put16(unsigned char *p, unsigned v) {
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
    static void put32(unsigned char *p, std::uint32_t v) {
        put16(p, v & 0xFFFF);
        put16(p + 2, v >> 16);
    }
    void bytes(const void *p, std::size_t n) {
        const unsigned char *c = static_cast<const unsigned char *>(p);
        _buf.insert(_buf.end(), c, c + n);
    }
    std::size_t size() const { return _buf.size(); }
    // Drops the last n bytes not yet written (for the truncated event).
    void drop(std::size_t n) { _buf.resize(_buf.size() - std::min(n, _buf.size())); }
    bool maybe_flush() {
        if (_buf.size() < kChunk) return _ok;
        return flush();
    }
    bool flush() {
        if (_ok && !_buf.empty() && std::fwrite(_buf.data(), 1, _buf.size(), _f) != _buf.size())
            _ok = false;
        _written += static_cast<long long>(_buf.size());
        _buf.clear();
        return _ok;
    }
    long long written() const { return _written; }

  private:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    std::FILE *_f;
    std::vector<unsigned char> _buf;
    bool _ok = true;
    long long _written = 0;
};

constexpr std::uint32_t kMarker = 0xCAFE0000u;
constexpr std::uint32_t kUserFlag = 0x1000u;
constexpr std::size_t kTextSize = 80;

std::string build_header_text(const Config &cfg) {
    std::string text;
    if (cfg.version != 0) {
        text += 'V';
        text += static_cast<char>('0' + cfg.version);
        text += ".0;";
    }
    if (cfg.run_type == 1 || cfg.run_type == 2) {
        for (int i = 0; i < 4; ++i)
            text += std::to_string(cfg.run_par[i]) + ";";
    } else if (cfg.run_type >= 3 && cfg.run_type <= 5) {
        long long n = cfg.run_par[4] != 0 ? cfg.run_par[4] : cfg.events;
        text += std::to_string(n) + ";";
    }
    char bias[32];
    std::snprintf(bias, sizeof bias, "%g", cfg.bias);
    text += std::string("Orvella run;sensor SSD-07;bias ") + bias + " V";
    return text;
}

class Generator {
  public:
    Generator(const Config &cfg, RunTruth &truth) : _cfg(cfg), _truth(truth), _rng(cfg.seed) {
        const GaussTable &g = gauss_table();
        for (int c = 0; c < kNChan; ++c) {
            _truth.kind[c] = ChannelKind::Normal;
            _truth.ped[c] =
                cfg.ped_mean + cfg.ped_spread * g[static_cast<std::uint32_t>(_rng.next())];
            _truth.noise[c] = cfg.noise_min + (cfg.noise_max - cfg.noise_min) * _rng.uniform();
            // Left alone at 150 V, so that the default runs keep every byte.
            if (cfg.bias != 150.0) _truth.noise[c] *= NoiseAtBias(cfg.bias);
        }
        if (cfg.high_adc && cfg.hot_channel >= 0 && cfg.hot_channel < kNChan) {
            _truth.kind[cfg.hot_channel] = ChannelKind::Hot;
            _truth.ped[cfg.hot_channel] = cfg.hot_ped;
        }
        place(cfg.n_dead, ChannelKind::Dead, 0.25);
        place(cfg.n_noisy, ChannelKind::Noisy, cfg.noisy_noise);
        _adc_max = cfg.high_adc ? 65535.0 : 1023.0;
        _cm_centre[0] = _cm_centre[1] = 0.0;
        _temp_state = cfg.temp_raw;
        for (int c = 0; c < kNChan; ++c)
            _cm_weight[c] = _truth.kind[c] == ChannelKind::Dead ? 0 : 1;
    }

    // Fills ev with the next readout event (index set by the caller).
    void event(EventTruth &ev, long long counter) {
        const GaussTable &g = gauss_table();
        double signal[kNChan] = {};
        ev.user_data = false;
        ev.clusters.clear();
        for (int chip = 0; chip < 2; ++chip) {
            _cm_centre[chip] += _cfg.cm_drift * g[static_cast<std::uint32_t>(_rng.next())];
            ev.cmmd[chip] =
                _cm_centre[chip] + _cfg.cm_sigma * g[static_cast<std::uint32_t>(_rng.next())];
        }
        int n = poisson(_cfg.cluster_rate);
        for (int k = 0; k < n; ++k)
            add_cluster(ev, signal);

        for (int c = 0; c < kNChan; c += 4) {
            std::uint64_t bits = _rng.next();
            for (int j = 0; j < 4; ++j) {
                int ch = c + j;
                double noise = g[static_cast<std::uint32_t>(bits >> (16 * j))];
                double v = _truth.ped[ch] + _cm_weight[ch] * ev.cmmd[ch / kChipChan] +
                           _truth.noise[ch] * noise + signal[ch];
                v = v < 0.0 ? 0.0 : (v > _adc_max ? _adc_max : v);
                ev.adc[ch] = static_cast<std::uint16_t>(v + 0.5);
            }
        }

        ev.clock = time_word(_cfg.time_mean +
                             _cfg.time_sigma * g[static_cast<std::uint32_t>(_rng.next())]);
        _temp_state += 0.1 * (_rng.uniform() - 0.5) + 0.001 * (_cfg.temp_raw - _temp_state);
        ev.temp = static_cast<std::uint16_t>(std::max(0.0, std::min(65535.0, _temp_state + 0.5)));
        for (int i = 0; i < 8; ++i)
            ev.value[i] = static_cast<unsigned char>(counter >> (8 * i));
        for (int chip = 0; chip < 2; ++chip)
            for (int i = 0; i < 32; ++i)
                ev.chip_header[chip][i] = static_cast<unsigned char>(
                    i < 4 ? (counter >> (8 * i)) ^ (0xA0 + chip) : i * 7 + chip * 3 + 1);
    }

    Rng &rng() { return _rng; }

  private:
    void place(int count, ChannelKind kind, double noise) {
        for (int placed = 0, tries = 0; placed < count && tries < 10000; ++tries) {
            int c = _rng.below(kNChan);
            if (_truth.kind[c] != ChannelKind::Normal) continue;
            _truth.kind[c] = kind;
            _truth.noise[c] = noise;
            ++placed;
        }
    }

    int poisson(double mean) {
        double limit = std::exp(-mean), p = _rng.uniform();
        int n = 0;
        while (p > limit && n < 4) {
            p *= _rng.uniform();
            ++n;
        }
        return n;
    }

    void add_cluster(EventTruth &ev, double *signal) {
        const GaussTable &g = gauss_table();
        double u = _rng.uniform();
        int width = u < 0.45 ? 1 : (u < 0.85 ? 2 : 3);
        int chip = _rng.below(2);
        for (int tries = 0; tries < 8; ++tries) {
            int first = chip * kChipChan + _rng.below(kChipChan - width + 1);
            bool ok = true;
            for (int s = first; s < first + width; ++s)
                ok = ok && _truth.kind[s] == ChannelKind::Normal && signal[s] == 0.0 &&
                     (s == 0 || signal[s - 1] == 0.0) && (s == kNChan - 1 || signal[s + 1] == 0.0);
            if (!ok) continue;
            // Moyal approximation of the Landau: -ln(z^2) for a standard normal z.
            double z = g[static_cast<std::uint32_t>(_rng.next())];
            double charge = _cfg.landau_mpv - _cfg.landau_width * std::log(z * z);
            double share[3] = {1.0, 0.0, 0.0};
            int centre = first;
            if (width == 2) {
                double f = 0.5 + 0.4 * _rng.uniform();
                bool left = _rng.uniform() < 0.5;
                centre = left ? first : first + 1;
                share[0] = left ? f : 1.0 - f;
                share[1] = 1.0 - share[0];
            } else if (width == 3) {
                double f = 0.5 + 0.3 * _rng.uniform();
                double l = (1.0 - f) * (0.3 + 0.4 * _rng.uniform());
                centre = first + 1;
                share[0] = l;
                share[1] = f;
                share[2] = 1.0 - f - l;
            }
            for (int s = 0; s < width; ++s)
                signal[first + s] = _cfg.polarity * charge * share[s];
            ev.clusters.push_back({centre, first, width, _cfg.polarity * charge});
            return;
        }
    }

    // Integral part (signed 16-bit) and fraction (1/65535) of t / 100.
    static std::uint32_t time_word(double t) {
        double v = t / 100.0;
        double a = std::fabs(v);
        double whole = std::floor(a);
        if (v < 0 && whole < 1.0) a = whole = 0.0; // only a negative integral part carries a sign
        whole = std::min(whole, v < 0 ? 32768.0 : 32767.0);
        std::uint32_t frac =
            static_cast<std::uint32_t>(std::min(65535.0, (a - whole) * 65535.0 + 0.5));
        std::int32_t ip = static_cast<std::int32_t>(v < 0 ? -whole : whole);
        return (static_cast<std::uint32_t>(ip) & 0xFFFFu) << 16 | frac;
    }

    const Config &_cfg;
    RunTruth &_truth;
    Rng _rng;
    double _adc_max;
    double _cm_centre[2];
    double _cm_weight[kNChan];
    double _temp_state;
};

void write_header(Output &out, const Config &cfg, const RunTruth &truth) {
    if (cfg.short_time) {
        out.u32(static_cast<std::uint32_t>(cfg.t0));
        out.u32(static_cast<std::uint32_t>(cfg.run_type));
        out.u32(static_cast<std::uint32_t>(kTextSize)); // above 15: tells the variant apart
    } else {
        out.u64(static_cast<std::uint64_t>(cfg.t0));
        out.u32(static_cast<std::uint32_t>(cfg.run_type));
        out.u32(0);
    }
    out.bytes(truth.header_text.data(), kTextSize);
    for (int c = 0; c < kNChan; ++c)
        out.f64(truth.ped[c]);
    for (int c = 0; c < kNChan; ++c)
        out.f64(truth.noise[c]);
}

void write_event(Output &out, int version, const EventTruth &ev) {
    if (version == 0 || version == 1) {
        unsigned char *p = out.grow(528);
        Output::put32(p, ev.clock);
        Output::put16(p + 4, ev.temp);
        for (int c = 0; c < kNChan; ++c)
            Output::put16(p + 6 + 2 * c, ev.adc[c]);
        Output::put16(p + 518, 0);
        std::memcpy(p + 520, ev.value, 8);
        return;
    }
    unsigned char *p = out.grow(590);
    std::memcpy(p, ev.value, 8);
    Output::put32(p + 8, ev.clock);
    Output::put16(p + 12, ev.temp);
    for (int chip = 0; chip < 2; ++chip) {
        unsigned char *q = p + 14 + chip * 288;
        std::memcpy(q, ev.chip_header[chip], 32);
        for (int c = 0; c < kChipChan; ++c)
            Output::put16(q + 32 + 2 * c, ev.adc[chip * kChipChan + c]);
    }
}

void write_block(Output &out, std::uint32_t word, const void *payload, std::size_t size) {
    out.u32(word);
    out.u32(static_cast<std::uint32_t>(size));
    out.bytes(payload, size);
}

void write_u64_payload(Output &out, std::uint32_t type, std::uint64_t a, std::uint64_t b) {
    unsigned char p[16];
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<unsigned char>(a >> (8 * i));
        p[8 + i] = static_cast<unsigned char>(b >> (8 * i));
    }
    write_block(out, kMarker | type, p, sizeof p);
}

bool every(int n, long long done) {
    return n > 0 && done % n == 0;
}

} // namespace

int write_run(const std::string &path, const Config &cfg, RunTruth *truth_out,
              const EventCallback &on_event) {
    RunTruth local;
    RunTruth &truth = truth_out ? *truth_out : local;
    truth = RunTruth();
    std::string text = cfg.header_text.empty() ? build_header_text(cfg) : cfg.header_text;
    text.resize(kTextSize, cfg.pad_with_blanks ? ' ' : '\0');
    truth.header_text = text;

    Generator gen(cfg, truth);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::cout << "orvgen: cannot create " << path << std::endl;
        return -1;
    }
    Output out(f);
    write_header(out, cfg, truth);

    const bool blocks = cfg.version != 0;
    const std::size_t event_size = cfg.version == 0 || cfg.version == 1 ? 528 : 590;
    if (blocks && cfg.run_blocks) {
        std::string base = path.substr(path.find_last_of('/') + 1);
        write_block(out, kMarker | 0, base.data(), base.size());
        write_block(out, kMarker | 1, truth.header_text.data(), kTextSize);
    }

    EventTruth ev = {};
    EventTruth user = {};
    long long index = 0;
    for (long long n = 0; n < cfg.events; ++n) {
        gen.event(ev, n + 1);
        bool cut = cfg.truncate_last && n == cfg.events - 1;
        if (blocks) {
            out.u32(kMarker | 2);
            out.u32(static_cast<std::uint32_t>(event_size));
        }
        write_event(out, cfg.version, ev);
        if (cut) {
            out.drop(event_size / 2);
            break;
        }
        // Records of versions 0 and 1 carry no chip headers: the reader zeroes them.
        if (event_size == 528) std::memset(ev.chip_header, 0, sizeof ev.chip_header);
        ev.index = index++;
        if (on_event) on_event(ev);

        long long done = n + 1;
        if (blocks && every(cfg.checkpoint_every, done))
            write_u64_payload(out, 3, static_cast<std::uint64_t>(done),
                              static_cast<std::uint64_t>(cfg.t0 + done / 1000));
        if (blocks && every(cfg.user_every, done)) {
            user.index = index++;
            user.user_data = true;
            std::memcpy(user.chip_header, ev.chip_header, sizeof ev.chip_header);
            user.payload.resize(8 + static_cast<std::size_t>(done % 25));
            for (unsigned char &b : user.payload)
                b = static_cast<unsigned char>(gen.rng().next());
            write_block(out, kMarker | kUserFlag | 2, user.payload.data(), user.payload.size());
            if (on_event) on_event(user);
        }
        auto skipped = [&](long long n) {
            if (n <= 0) return;
            if (truth.first_skipped < 0)
                truth.first_skipped = out.written() + static_cast<long long>(out.size());
            if (truth.skipped_bytes >= 0) truth.skipped_bytes = n % 4 ? -1 : truth.skipped_bytes + n;
        };
        if (blocks && every(cfg.unknown_every, done)) {
            if ((static_cast<std::uint32_t>(cfg.unknown_type) & 0xFFFu) > 4) skipped(16);
            const unsigned char zeros[8] = {};
            write_block(out, kMarker | (static_cast<std::uint32_t>(cfg.unknown_type) & 0x1FFF),
                        zeros, sizeof zeros);
        }
        if (blocks && every(cfg.junk_every, done)) {
            skipped(cfg.junk_bytes);
            static const unsigned char junk[4] = {0xDE, 0xAD, 0xBE, 0xEF};
            for (int i = 0; i < cfg.junk_bytes; ++i)
                out.u8(junk[i % 4]);
        }
        if (!out.maybe_flush()) break;
    }
    if (blocks && cfg.run_blocks && !cfg.truncate_last)
        write_u64_payload(out, 4, static_cast<std::uint64_t>(cfg.events),
                          static_cast<std::uint64_t>(cfg.t0 + cfg.events / 1000));

    bool ok = out.flush();
    ok = std::fclose(f) == 0 && ok;
    truth.reader_events = index;
    truth.bytes = out.written();
    if (!ok) {
        std::cout << "orvgen: cannot write " << path << std::endl;
        return -1;
    }
    return 0;
}

} // namespace orvgen
