#ifndef QUINDLE_OrvGen
#define QUINDLE_OrvGen

// Synthetic Orvella runs (.orv) for tests, benchmarks and the bundled sample.
//
// File layout written (little-endian throughout):
//   header, 8-byte time:  t0 int64 | run type int32 | 4 unused | 80-byte text | 256 pedestals
//                         (double) | 256 noise (double)                       -> 4192 bytes
//   header, 4-byte time:  t0 uint32 | run type int32 | int32 > 15 | text | ...  -> 4188 bytes
//   version 0:            bare 528-byte event records
//   version >= 1:         blocks: word 0xCAFE<flags|type> uint32 | size uint32 | payload
//     event (type 2):     528-byte record (version 1) or 590-byte payload (later versions)
//     528 record:         time word u32 | temperature u16 | 256 ADC u16 | 2 unused | value[8]
//     590 payload:        value[8] | time word u32 | temperature u16 | chip 0 header[32] |
//                         128 ADC u16 | chip 1 header[32] | 128 ADC u16

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvgen {

constexpr int kNChan = 256;
constexpr int kChipChan = 128;

enum class ChannelKind { Normal, Dead, Noisy, Hot };

struct Config {
    std::uint64_t seed = 1;
    long long events = 1000; // readout events, user data blocks not included
    int version = 2;         // 0: bare records; 1: blocks of 528-byte records; else 590-byte
    bool short_time = false; // the header variant with a 4-byte run time
    std::int64_t t0 = 1700000000;
    int run_type = 1;                    // 1, 2: four run parameters; 3-5: one
    int run_par[5] = {128, 40, 5, 1, 0}; // [4] is the one of run types 3-5; 0: events
    std::string header_text;             // when set, written as it is instead of the built one
    bool pad_with_blanks = false;        // header text padding: NUL by default

    // Detector
    double ped_mean = 500.0;
    double ped_spread = 15.0;
    double noise_min = 2.0;
    double noise_max = 8.0;
    double cm_sigma = 6.0;  // common mode per chip, moving from event to event
    double cm_drift = 0.02; // slow wander of each chip's common-mode centre per event
    int n_dead = 2;
    int n_noisy = 2;
    double noisy_noise = 30.0;
    // Bias voltage, in the header text ("bias 150 V"); each normal channel's noise grows with
    // it, by the factor NoiseAtBias(bias) (1 at 150 V).
    double bias = 150.0;
    bool high_adc = false; // a hot channel far above 1023 and no 10-bit ceiling
    int hot_channel = 100;
    double hot_ped = 1800.0;

    // Particles
    double cluster_rate = 0.8; // mean clusters per event (Poisson, at most 4)
    double landau_mpv = 80.0;  // ADC counts
    double landau_width = 8.0;
    int polarity = 1; // sign of the particle signal

    // TDC time, in the reader's decoded units (100 times integral part plus fraction)
    double time_mean = 25.0;
    double time_sigma = 8.0;
    double temp_raw = 515.0; // about 22 degrees

    // Blocks of versions >= 1
    bool run_blocks = true;   // new file and start of run first, end of run last
    int checkpoint_every = 0; // a check point after every N events
    int user_every = 0;       // a user data block after every N events
    int unknown_every = 0;    // a block of an unknown type after every N events
    int unknown_type = 7;
    int junk_every = 0;         // junk bytes after every N events
    int junk_bytes = 4;         // a length that is not a multiple of 4 misaligns the scan
    bool truncate_last = false; // the last event cut short (its second half missing)
};

// The noise of a channel at `bias` volts relative to its noise at 150 V: 0.5 + bias / 300.
double NoiseAtBias(double bias);

struct ClusterTruth {
    int center;    // strip with the largest share of the charge
    int first;     // leftmost strip
    int width;     // 1 to 3 strips
    double charge; // total, ADC counts, signed with the polarity
};

struct EventTruth {
    long long index; // event number as the reader counts events (user data blocks included)
    bool user_data;  // a user data block: the reader zeroes the event record
    double cmmd[2];  // common mode of each chip, ADC counts
    std::vector<ClusterTruth> clusters;
    std::uint32_t clock;
    std::uint16_t temp;
    std::uint16_t adc[kNChan];
    unsigned char value[8];
    unsigned char chip_header[2][32];
    std::vector<unsigned char> payload; // of a user data block
};

struct RunTruth {
    double ped[kNChan];
    double noise[kNChan];
    ChannelKind kind[kNChan];
    std::string header_text;     // the 80 bytes written
    long long reader_events = 0; // events the reader will find (a truncated one not counted)
    long long bytes = 0;
    // Bytes the reader's block scan passes over as not understood (each unknown block whole:
    // its word, size and payload; each piece of junk) and the offset of the first, -1 without
    // any. Junk whose length is not a multiple of 4 moves the scan off the blocks for a
    // stretch the generator does not work out: skipped_bytes is then -1.
    long long skipped_bytes = 0;
    long long first_skipped = -1;
};

using EventCallback = std::function<void(const EventTruth &)>;

// Writes the run to path. Returns 0, or -1 with a line on standard output when the file
// cannot be written. truth and on_event may be null / empty.
int write_run(const std::string &path, const Config &config, RunTruth *truth = nullptr,
              const EventCallback &on_event = EventCallback());

} // namespace orvgen

#endif
