// The data file reader on any bytes: the header, every block type through the callbacks,
// counting and reading the events, the bulk copy, and one event's analysis.
#include "AsciiRoot.h"
#include "FuzzSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class Reader : public AsciiRoot {
  public:
    using AsciiRoot::AsciiRoot;
    void check_point(int size, const char *data) override { take(size, data); }
    void new_file(int size, const char *data) override { take(size, data); }
    void start_of_run(int size, const char *data) override { take(size, data); }
    void end_of_run(int size, const char *data) override { take(size, data); }
    void new_data_block(int size, const char *data) override { take(size, data); }

    unsigned long long blocks = 0;
    unsigned sum = 0;

  private:
    // Every byte announced is read, so that a buffer shorter than its size is caught.
    void take(int size, const char *data) {
        fuzz::check(size >= 0 && data != nullptr, "callback size and buffer");
        for (int i = 0; i < size; ++i)
            sum += static_cast<unsigned char>(data[i]);
        ++blocks;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string run = fuzz::scratch().write("run.orv", data, size);
    Reader r(run.c_str());
    fuzz::check(r.is_open(), "a regular file opens");
    (void)r.date();
    (void)r.type();

    const int n = r.get_nevents();
    fuzz::check(n >= 0, "event count");
    // After the count the reader is back at the first event: the same events follow.
    for (int e = 0; e < n; ++e) {
        fuzz::check(r.read_event() == 0, "a counted event reads");
        fuzz::check(std::isfinite(r.time()) && std::isfinite(r.temp()), "time and temperature");
        if (e < 4) {
            r.process_event(e % 2 == 0);
            r.find_clusters(e % 3);
            for (const Hit &h : r)
                fuzz::check(h.left() <= h.center() && h.center() <= h.right(), "cluster bounds");
        }
    }
    fuzz::check(r.read_event() == -1, "nothing after the counted events");
    fuzz::check(r.read_event() == -1, "end of file is sticky");

    // The bulk copy, into arrays sized for a few events; it rewinds at the end.
    const int keep = n < 8 ? n : 8;
    std::vector<unsigned short> adc(static_cast<std::size_t>(keep) * AsciiRoot::kNChan + 1);
    std::vector<double> times(static_cast<std::size_t>(keep) + 1), temps(times.size());
    r.get_ADC_time_temp_values(adc.data(), times.data(), temps.data(), AsciiRoot::kNChan, keep);
    fuzz::check(r.get_nevents() == n, "the count after a rewind");
    r.close();
    fuzz::check(r.read_event() == -1 && r.get_nevents() == 0, "a closed reader reads nothing");
    return 0;
}
