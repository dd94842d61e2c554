#ifndef ORVELLA_AsciiRoot
#define ORVELLA_AsciiRoot

#include "ChanList.h"
#include "Hit.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvella {
namespace detail {
class DataStream; // the buffered input behind the reader
struct ChipCalibration;
} // namespace detail
} // namespace orvella

class TH1;
class TH2D;

// Cleared by the SIGINT handler of the spy display, which polls it once per event.
extern volatile std::sig_atomic_t _A_do_run;
void _A_got_intr(int);

class AsciiRoot {
  public:
    static constexpr int kNChan = 256;
    static constexpr int kChipChan = 128;

    AsciiRoot(const char *data_file = nullptr, const char *ped_file = nullptr,
              const char *gain_file = nullptr);
    virtual ~AsciiRoot();
    AsciiRoot(const AsciiRoot &) = delete;
    AsciiRoot &operator=(const AsciiRoot &) = delete;

    // Block callbacks; the buffer holds exactly size bytes and lives until the call returns.
    // Their payloads are read only for a derived class (a plain AsciiRoot passes over them
    // unread), and never one announcing more than kMaxBlockPayload bytes: such a block is
    // skipped with a message on standard output, and reading goes on after it.
    static constexpr int kMaxBlockPayload = 16 << 20;
    virtual void check_point(int size, const char *data);
    virtual void new_file(int size, const char *data);
    virtual void start_of_run(int size, const char *data);
    virtual void end_of_run(int size, const char *data);
    virtual void new_data_block(int size, const char *data);

    void open(const char *name);
    void close();
    bool is_open() const { return _ifile != nullptr; }
    void rewind();
    void reset_data();

    // 0 when an event was read, -1 when none could be.
    int read_event();
    // Following a run that the readout is still writing, as tail -f follows a log: the
    // next event as read_event reads it, but where the file ends before the event is whole,
    // kNotYet with the position left at the start of the record or block it ends in (nothing
    // printed, the run not taken for cut short), so that a later call reads it once the
    // rest is there. Blocks handled before it reach their callbacks once.
    static constexpr int kNotYet = 1;
    int read_event_growing();
    // The byte offset the next read starts at, and a return to an offset tell() gave
    // (false, the position unchanged, for one before the first event or on a seek error).
    long long tell() const;
    bool seek(long long offset);
    // What became of the file opened, looked at now: the name now names another file (or
    // none), or the file is shorter than it was or than what was read of it, or its first
    // bytes changed (written anew). None of it is ever read as more of the run.
    enum class FileChange { kNone, kReplaced, kGone, kTruncated, kRewritten };
    FileChange file_change();
    // Counts from the current position; a count beyond the int range stops at INT_MAX.
    int get_nevents();
    // The same in 64 bits and faster: the events' values are skipped, not decoded (the
    // callbacks' blocks are read as read_event reads them).
    long long count_events();
    void get_ADC_time_temp_values(unsigned short *adc, double *time, double *temp, int nchan,
                                  int max_events);
    void set_data(int n, const unsigned short *values);

    // Since the file was opened: whether a read met the end of the file inside an event
    // record or a block (a run cut short), and whether the file reported a read error.
    bool cut_short() const { return _cut_short; }
    bool read_error() const;
    // Since the file was opened: the bytes the block scan passed over without understanding
    // them (words without the block marker, the word of a block of unknown type, a last word
    // cut short), each counted once however often the run is read; and the offset of the
    // first of them, -1 when there is none. Junk whose length is not a multiple of 4 moves the
    // scan off the blocks, so that all the rest of the file is skipped.
    long long skipped_bytes() const { return _skipped; }
    long long first_skipped() const { return _first_skipped; }

    int nchan() const { return _nchan; }
    int type() const { return _type; }
    const char *date() const;
    unsigned short data(int i) const { return _data[i]; }
    double ped(int i) const { return _ped[i] / _gain[i]; }
    double noise(int i) const { return _noise[i] / _gain[i]; }
    double signal(int i) const { return _signal[i] / _gain[i]; }
    double sn(int i) const { return _sn[i]; }
    double get_gain(int i) const { return _gain[i]; }
    double gain() const { return _average_gain; }
    double get_cmmd(int chip) const { return _cmmd[chip]; }
    double get_cnoise(int chip) const { return _cnoise[chip]; }
    int polarity() const { return _polarity; }
    bool empty() const { return _hits.empty(); }
    std::vector<Hit>::iterator begin() { return _hits.begin(); }
    std::vector<Hit>::iterator end() { return _hits.end(); }
    void clear() { _hits.clear(); }
    double time() const;
    double temp() const;

    // Calibration files. A file that cannot be opened leaves the reader unchanged; reading
    // stops at a token that is not a number, keeping what was read before it.
    // One pedestal and noise pair per channel; loading also sets every mask it reads from
    // the noise (masked above 20 or at most 0 ADC counts) and draws the pedestals.
    void save_pedestals(const char *fname);
    // The same, true when the file is complete under its name; on false (with the message)
    // whatever stood under that name is as it was.
    bool save_pedestals_checked(const char *fname);
    void load_pedestals(const char *fname);
    // Pairs of channel and gain; the average gain is taken over the pairs read.
    void load_gain(const char *fname);
    // Channel numbers to mask; only sets masks, so load it after the pedestal file.
    void load_masking(const char *fname);

    void add_channel_list(const ChanList &list) { _chan_list.push_back(list); }

    // Common mode and noise of each chip in the current event, into _cmmd and _cnoise.
    void common_mode();
    // Common mode and noise of the list's channels, stored in the list; with set_signal the
    // signals and S/N of those channels are recomputed with it.
    void common_mode(ChanList &list, bool set_signal);
    // Signal and S/N of every channel; do_cmmd subtracts each chip's common mode too.
    void process_event(bool do_cmmd);

    // Clusters of chip 0, chip 1 or (any other value) the whole detector, into the reader.
    void find_clusters(int chip);
    // Clusters of the list's channels, appended to the list.
    void find_clusters(ChanList &list);

    // Pedestal and noise of every channel from the events, from the current position; both
    // print their progress and leave the reader rewound. A negative nevt means 100000000
    // events a pass. The fit method histograms raw value minus common mode ("hRaw", returned;
    // null when no file is open), fits a Gaussian per channel, then histograms the signals
    // ("hSig"); a channel whose distribution gives no fit, or a fit whose mean or width
    // leaves the fit's window (a width wider than the window, not positive or not finite),
    // keeps its pedestal and noise, and one line says how many did. Without do_cmmd the first pass subtracts the common
    // mode an earlier call left, with a warning when it is not zero.
    TH2D *compute_pedestals(int nevt, bool do_cmmd);
    // Running estimates in one pass: the pedestal follows each event by at most one count,
    // the noise averages the common-mode corrected signals within 3 noise of zero.
    void compute_pedestals_fast(int nevt, double ped_weight, double noise_weight);
    // Per-channel histograms "hPed" (ADC counts) and "hNoise" (divided by the gains), owned
    // by ROOT's current directory.
    TH1 *show_pedestals();
    TH1 *show_noise();

    // Clustering cuts on the S/N (seed 10, neighbour 5) and the signal polarity (+1 or -1;
    // set_polarity keeps the sign of its argument, 0 counting as +1).
    double get_seedcut() const { return _seedcut; }
    void set_seedcut(double cut) { _seedcut = cut; }
    double get_neighcut() const { return _neighcut; }
    void set_neighcut(double cut) { _neighcut = cut; }
    void set_polarity(int p) { _polarity = p < 0 ? -1 : 1; }
    // The reader's informational lines (the header on opening, "End of file"); failures are
    // reported whatever this says. On by default.
    void set_verbose(bool on) { _verbose = on; }
    bool verbose() const { return _verbose; }
    // Event display: reads on from the current event, shows up to nevt events (only those
    // with clusters if asked) on the canvas "cnvs" and summarises each on standard output;
    // SIGINT ends it after the next read.
    void spy_data(bool only_with_hits, int nevt);

  protected:
    std::unique_ptr<orvella::detail::DataStream> _ifile;
    std::uint32_t _data_start = 0;
    std::int32_t _type = 0;
    std::int64_t _t0 = 0;
    std::int32_t _run_par[5] = {0, 0, 0, 0, 0};
    int _nchan = kNChan;
    std::vector<std::string> _header_fields;
    double _seedcut = 10.0;
    double _neighcut = 5.0;
    char _chip_header[2][32] = {};
    double _ped[kNChan];
    double _noise[kNChan];
    double _signal[kNChan] = {};
    double _sn[kNChan] = {};
    double _cmmd[2] = {0.0, 0.0};
    double _cnoise[2] = {0.0, 0.0};
    double _gain[kNChan];
    double _average_gain = 1.0;
    bool _mask[kNChan] = {};
    int _version = 2;
    int _polarity = 1;
    bool _verbose = true;
    std::vector<Hit> _hits;
    std::vector<ChanList> _chan_list;

    bool _cut_short = false;
    long long _skipped = 0;
    long long _first_skipped = -1;
    long long _skip_mark = 0; // end of the last bytes counted as skipped

    std::uint32_t _clock = 0;
    std::uint16_t _temp = 0;
    std::uint16_t _data[kNChan] = {};
    char _value[8] = {};

  private:
    // The spy display's text about event e and its clusters.
    void print_spy_summary(int e);
    // The S/N rule on channel c's signal: 0 for a masked channel and for a noise not above 1
    // ADC count.
    void set_sn(int c);
    orvella::detail::ChipCalibration chip_calibration() const;
    // Channels is a chip, the detector or a ChanList: size() positions, operator[] the
    // channel at one; channels outside 0 to 255 are ignored.
    template <class Channels>
    void estimate_common_mode(const Channels &chans, double &cm, double &noise) const;
    // Hands each cluster found to add, in the order found.
    template <class Channels, class Sink> void cluster(const Channels &chans, Sink add);
    // The same for the channels first to first + n - 1 (n at most 256), into _hits.
    void cluster_range(int first, int n);
    void read_header();
    void read_record_528();
    void read_record_590();
    long long count_up_to(long long most);
    int read_next(bool growing);
    int wait_at(std::int64_t at); // back to at for a growing run, kNotYet
    void note_skipped(std::int64_t at, std::int64_t n);
    bool _decode = true; // false while events are only counted
    // One pass of the pedestal computations: handle(k) for events k = 0, 1, ... below nevt,
    // with the progress line before or after each.
    template <class Handle> void pedestal_pass(int nevt, bool progress_first, Handle handle);
    // Fits every channel's projection of raw; returns how many channels kept their values.
    int fit_pedestals(TH2D *raw);
    // Reads a callback block's payload, which the file holds, into buf; false when it could
    // not be read whole.
    bool read_payload(std::uint32_t size, std::vector<char> &buf);
    // Moves past a payload the file holds without keeping it.
    bool skip_payload(std::uint32_t size);
};

// Splits the header text at ';' into numbers (returned) and non-empty string fields.
std::vector<int> decode_header(const std::string &text, std::vector<std::string> &fields);

// True when the first 1024 bytes of the file look like text.
bool is_text(const char *name);

#endif
