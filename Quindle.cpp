// Quindle: converts one Orvella run (.orv) into a ROOT file with the trees "Header" and
// "EventInfo" and the run's histograms, in a folder RootFiles next to the run (or under an
// external path).
//
// Exit status: 0 after the information, help and version texts and after a conversion that
// read its data file (also one cut short inside its last event, or with bytes the block scan
// skipped as not understood, which the closing line warns of); 2 for a wrong command line (an
// empty data file or external path included); 1 when the data file is refused (not found, not
// a regular file, empty, compressed, shorter than its header, text, plainly not a run, the
// output file itself), could not be opened (the ROOT file is still written, but never over an
// existing one), could not be read, changed while it was converted, or the ROOT file could not
// be created or written.
//
// The ROOT file takes its final name only when complete; standard error gets one closing line
// with the file written and its events, or the reason why none was.

#include "AsciiRoot.h"
#include "QuindleVersion.h"
#include "quindle/EventHandoff.h"
#include "quindle/FillCounts.h"
#include "quindle/InputCheck.h"
#include "quindle/OutputName.h"
#include "quindle/SafeOutput.h"
#include "detail/Text.h"

#include "RVersion.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TROOT.h"
#include "TString.h"
#include "TTree.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <getopt.h>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const kSeparator = "**************************************************";

// Names and texts from files are shown with their control bytes escaped.
void line(const std::string &text) {
    std::cout << orvella::detail::printable(text) << std::endl;
}

void usage() {
    line(kSeparator);
    line("Error! Input file missing...");
    line("Please use the following format:");
    line("./Quindle [1] [2]");
    line("with:");
    line("[1] = Orvella file, complete path;");
    line("[2] = External path, optional.");
    line("Type ./Quindle --info for more information.");
    line(kSeparator);
}

void information() {
    line(kSeparator);
    line("Quindle reads an Orvella file and creates a ROOT file (same filename) with the following "
         "information:");
    line("- int NEvents, the number of events counted in the Orvella file;");
    line("- int RunType, the run type;");
    line("- std::vector<double> PedByGain, the pedestals calculated by the Orvella;");
    line("- std::vector<double> NoiseByGain, the noise calculated by the Orvella;");
    line("- std::vector<double> Gain, the gain calculated by the Orvella;");
    line("- TH1F histo_PedByGain;");
    line("- TH1F histo_NoiseByGain;");
    line("- TH1F histo_Gain;");
    line("- string Date = a->date(), the date read from the header of the Orvella file;");
    line("- std::vector<unsigned short> ADC, the raw ADC counts, one per event;");
    line("- double TDCTime, the TDC time (meaningful only in radioactive source runs), one per "
         "event;");
    line("- double Temp, the temperature, one per event;");
    line("- int n, a counter, one per event (starting from 1).");
    line(kSeparator);
    line("The ROOT file will be saved in a folder named RootFiles in the same folder where the "
         "Orvella file is (if no external path is provided) or in the folder specified by the "
         "external path.");
    line(kSeparator);
    line("Compile with:");
    line("make");
    line("Run with:");
    line("./Quindle [Orvella file] [external path]");
    line("where:");
    line("- [Orvella file] is the complete path, including the folder and the filename, of the "
         "Orvella file one wants to process;");
    line("- [external path] is the optional external path where the RootFiles folder will be "
         "created.");
    line("For example:");
    line("./Quindle /.../run_xxxxxx_xxxx_xxxx.orv");
    line("or");
    line("./Quindle /.../run_xxxxxx_xxxx_xxxx.orv /...");
    line(kSeparator);
}

// -h and --help: the command line, where the output goes, the exit statuses and the
// environment, on standard output.
void help() {
    line("Usage: ./Quindle DATAFILE [EXTPATH]");
    line("       ./Quindle --info | -h | --help | --version");
    line("");
    line("Converts the Orvella run DATAFILE (.orv) into a ROOT file of the same name, \".orv\"");
    line("replaced by \".root\", in a folder RootFiles next to DATAFILE (in the current folder");
    line("when the name holds no \"/\"), or under EXTPATH when one is given. The folder is made");
    line("when missing, one level only. The ROOT file is written under a hidden temporary name");
    line("(.NAME.XXXXXX.part) in RootFiles and takes its own name only when complete.");
    line("");
    line("Options, recognised as the whole first argument only (anything else there is a data");
    line("file name, and a second argument is always the external path):");
    line("  --info      what the ROOT file holds");
    line("  -h, --help  this text");
    line("  --version   the versions of Quindle, the AsciiRoot library and rootlite");
    line("");
    line("Output: what the conversion does on standard output; on standard error one closing");
    line("line, \"Quindle: wrote FILE with N events\" (followed by \"; warning: ...\" when the run");
    line("ends inside an event or bytes of it were skipped as not understood) or \"Quindle: no");
    line("ROOT file written: REASON\"; while a long run converts, a progress line when standard");
    line("error is a terminal.");
    line("");
    line("Exit status:");
    line("  0      converted (with a warning too), or --info, --help, --version");
    line("  1      the data file refused (not found, not a regular file, empty, shorter than");
    line("         its header, text, compressed, plainly not a run, the output file itself),");
    line("         not readable to its end, or the ROOT file not written; a data file that");
    line("         cannot be opened still gives a ROOT file with an empty Header, but never");
    line("         over an existing one");
    line("  2      a wrong command line: no argument, an empty one, or more than two");
    line("  128+N  as a shell shows it: ended by signal N (130 for Ctrl-C, 143 for SIGTERM),");
    line("         no ROOT file written");
    line("");
    line("Environment:");
    line("  ROOTLITE_WORKERS=N  threads that compress the ROOT file (0: the work on one");
    line("                      thread); the file is byte for byte the same whatever N");
    line("  TZ                  the time zone of the Date stored in the Header (TZ=UTC: UTC)");
}

// --version: the tool's, the library's and rootlite's versions.
void version() {
    line("Quindle " QUINDLE_VERSION);
    line("AsciiRoot library (liborvella) " QUINDLE_VERSION);
    line("rootlite " QUINDLE_VERSION ", writing the files of ROOT " ROOT_RELEASE);
}

enum class Option { None, Help, Version };

// -h/--help and --version, taken as options only when one of them is the whole first
// argument: any other text there (a single dash, another letter case, "-h.orv") stays a data
// file name, as the first argument always was.
Option option_of(char *arg) {
    static const struct option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                             {"version", no_argument, nullptr, 'V'},
                                             {nullptr, 0, nullptr, 0}};
    char name[] = "Quindle";
    char *args[] = {name, arg, nullptr};
    opterr = 0;
    optind = 1;
    const int c = getopt_long(2, args, "+h", kOptions, nullptr);
    if (optind != 2) return Option::None; // not one option, whole
    if (c == 'h') return Option::Help;
    if (c == 'V') return Option::Version;
    return Option::None;
}

// A live count of the events done, on standard error and only for a person watching it; and
// every tenth of a second the tick, whoever watches.
class Progress {
  public:
    Progress(long long total, const std::function<void()> &tick)
        : _total(total), _on(total > 0 && isatty(STDERR_FILENO)), _tick(tick) {}
    void update(long long done) {
        if ((done & 1023) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (_tick && now - _last_tick >= std::chrono::milliseconds(100)) {
            _last_tick = now;
            _tick();
        }
        if (!_on || now - _last < std::chrono::milliseconds(250)) return;
        _last = now;
        const double s = std::chrono::duration<double>(now - _start).count();
        std::fprintf(stderr, "\r%lld / %lld events (%.0f events/s)  ", done, _total,
                     s > 0 ? done / s : 0.0);
        std::fflush(stderr);
        _shown = true;
    }
    ~Progress() {
        if (_shown) std::fprintf(stderr, "\r%60s\r", "");
    }

  private:
    long long _total;
    bool _on;
    std::function<void()> _tick;
    bool _shown = false;
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point _last = _start;
    std::chrono::steady_clock::time_point _last_tick = _start;
};


void make_output_folder(const std::string &folder) {
    line("Create a folder named RootFiles");
    line("Setting output to: mkdir " + folder);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        line("Could not create folder " + folder + ": " + std::strerror(errno));
}

// The run's histograms. They are made after the ROOT file was opened, so each registers with
// the file, which owns the heap ones; the seven TH1F live here and die after the file closed.
struct Histograms {
    TH1F PedByGain{"histo_PedByGain", "histo_PedByGain", 256, 0, 256};
    TH1F NoiseByGain{"histo_NoiseByGain", "histo_NoiseByGain", 256, 0, 256};
    TH1F Gain{"histo_Gain", "histo_Gain", 256, 0, 256};
    TH1F Signal20{"histo_Signal20", "Signal calculated by Orvella > 20, distribution over the strips",
                  256, 0, 256};
    TH1F Signal40{"histo_Signal40", "Signal calculated by Orvella > 40, distribution over the strips",
                  256, 0, 256};
    TH1F Signal60{"histo_Signal60", "Signal calculated by Orvella > 60, distribution over the strips",
                  256, 0, 256};
    TH1F TDC{"histo_TDC", "TDC distribution, ADC > 40", 50, 0, 50};
    TH2D *ADCvsEv = nullptr;
    TH1D *ADC[256] = {};

    // The heap ones come after the run's date was taken, as the file's key order shows.
    void book_heap() {
        ADCvsEv = new TH2D("ADCvsEv_%d", "ADCvsEv_%d", 100000, -0.5, 99999.5, 200, 399.5, 600.5);
        // One fill per event into 20 million cells: kept as the cells filled, not 160 MB.
        ADCvsEv->KeepSparse();
        for (int i = 0; i < 256; ++i)
            ADC[i] = new TH1D(Form("ADC_ch_%d", i), Form("ADC_ch_%d", i), 1024, -0.5, 1023.5);
    }
};

// The variables the "Header" tree's branches point to.
struct HeaderEntry {
    int NEvents = 0, RunType = 0;
    std::vector<double> PedByGain, NoiseByGain, Gain;
    std::string Date;
};

TTree *book_header_tree(HeaderEntry &v) {
    auto *header = new TTree("Header", "Header", 99);
    header->Branch("NEvents", &v.NEvents, 32000, 99);
    header->Branch("RunType", &v.RunType, 32000, 99);
    header->Branch("PedByGain", &v.PedByGain, 32000, 99);
    header->Branch("NoiseByGain", &v.NoiseByGain, 32000, 99);
    header->Branch("Gain", &v.Gain, 32000, 99);
    header->Branch("Date", &v.Date, 32000, 99);
    return header;
}

// Copies the event count and the header's calibration into the entry and the three
// calibration histograms, and fills the one entry.
void fill_header(AsciiRoot &a, TTree *header, HeaderEntry &v, Histograms &h) {
    line("Number of events in the Orvella file: " + std::to_string(v.NEvents));
    // Without a data file there is no run type.
    v.RunType = a.is_open() ? a.type() : -1;
    for (int i = 0; i < 256; ++i) {
        v.Gain.push_back(a.get_gain(i));
        v.PedByGain.push_back(a.ped(i));
        v.NoiseByGain.push_back(a.noise(i));
        h.Gain.SetBinContent(i + 1, a.get_gain(i));
        h.PedByGain.SetBinContent(i + 1, a.ped(i));
        h.NoiseByGain.SetBinContent(i + 1, a.noise(i));
    }
    header->Fill();
    line("Information in the header:");
    header->Print("");
    line(kSeparator);
    // The date's own line break gives the empty line that follows.
    std::cout << "Date from Orvella file: " << v.Date << std::endl;
    line(kSeparator);
}

// The fills of the channel and signal histograms, counted while the run is read: level l of
// the signal counts is "ADC - pedestal > 20 (l + 1)", as the first ADC value above it.
struct EventCounts {
    static constexpr int kTDCLevel = 1; // 40 above the pedestal
    quindle::ChannelCounts adc{256};
    quindle::SignalLevels above;
    explicit EventCounts(const std::vector<double> &ped) : above(first_above(ped).at, kTDCLevel) {}
    void apply(Histograms &h) {
        for (int i = 0; i < 256; ++i)
            adc.apply(static_cast<size_t>(i), *h.ADC[i]);
        quindle::apply_counts(h.Signal20, above.totals(0, adc).data(), 256);
        quindle::apply_counts(h.Signal40, above.totals(1, adc).data(), 256);
        quindle::apply_counts(h.Signal60, above.totals(2, adc).data(), 256);
    }

  private:
    struct First {
        uint32_t at[quindle::SignalLevels::kLevels][256];
    };
    static First first_above(const std::vector<double> &ped) {
        First f;
        for (int i = 0; i < 256; ++i)
            for (int l = 0; l < quindle::SignalLevels::kLevels; ++l)
                f.at[l][i] = quindle::first_above(ped[i], 20.0 * (l + 1));
        return f;
    }
};

// One "EventInfo" entry and the histogram fills per event; tick is called now and then while
// the run is read. Returns the number of events converted: fewer than NEvents when one could
// not be read.
long long convert_events(AsciiRoot &a, long long NEvents, const std::vector<double> &PedByGain,
                         const std::function<void()> &tick, Histograms &h) {
    int n = 0;
    std::vector<unsigned short> ADC(256);
    double TDCTime = 0, Temp = 0;
    auto *info = new TTree("EventInfo", "EventInfo", 99);
    info->Branch("n", &n, 32000, 99);
    info->Branch("ADC", &ADC, 32000, 99);
    info->Branch("TDCTime", &TDCTime, 32000, 99);
    info->Branch("Temp", &Temp, 32000, 99);

    // About 1 MB, so not on the stack.
    std::unique_ptr<EventCounts> counts(new EventCounts(PedByGain));
    // The histograms and the tree are filled in event order, each by a consumer of the events
    // read on a thread of its own, unless the file is written single-threaded.
    const TFile *file = info->GetCurrentFile();
    auto fill_histograms = [&](const quindle::EventRecord *events, size_t count, long long first) {
        for (size_t k = 0; k < count; ++k) {
            const quindle::EventRecord &ev = events[k];
            counts->adc.add_event(ev.adc);
            const bool reached = counts->above.add_event(ev.adc);
            h.ADCvsEv->Fill(static_cast<double>(first + static_cast<long long>(k)), ev.adc[200]);
            if (reached) h.TDC.Fill(ev.time, 1);
        }
    };
    auto fill_tree = [&](const quindle::EventRecord *events, size_t count, long long first) {
        for (size_t k = 0; k < count; ++k) {
            const quindle::EventRecord &ev = events[k];
            std::copy(ev.adc, ev.adc + 256, ADC.begin());
            n = static_cast<int>(first + static_cast<long long>(k) + 1);
            TDCTime = ev.time;
            Temp = ev.temp;
            info->Fill();
        }
    };
    quindle::EventHandoff handoff({fill_histograms, fill_tree},
                                  file && file->GetCompressionWorkers() > 0);
    long long done = NEvents;
    {
        Progress progress(NEvents, tick);
        for (long long e = 0; e < NEvents; ++e) {
            // The count said it is there: anything else is a read error or a changed file.
            if (a.read_event() != 0) {
                done = e;
                break;
            }
            quindle::EventRecord &ev = handoff.next();
            for (int i = 0; i < 256; ++i)
                ev.adc[i] = a.data(i);
            ev.time = a.time();
            ev.temp = a.temp();
            progress.update(e + 1);
        }
    }
    handoff.finish();
    counts->apply(h);
    if (done < NEvents) return done;
    line("Information in the data: ");
    info->Print("");
    return NEvents;
}

// The 257 heap histograms are written on their own first and then once more by the file's
// Write: readers of these files expect two cycles of each (;1 and ;2), and one of the rest.
bool write_file(TFile *f, Histograms &h) {
    for (int i = 0; i < 256; ++i)
        h.ADC[i]->Write();
    h.ADCvsEv->Write();
    f->Write();
    f->Close("");
    return !f->TestWriteError();
}

// How a conversion ended: its exit status and the closing line for standard error.
struct Outcome {
    int status;
    std::string closing;
};

Outcome refused(const std::string &reason) {
    std::string text = reason;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    line("Error! " + text + ", nothing converted.");
    return {1, "no ROOT file written: " + reason};
}

std::string events_text(long long n) {
    return std::to_string(n) + (n == 1 ? " event" : " events");
}

// The warning of the closing line for bytes the block scan passed over; empty without any.
std::string skipped_warning(const AsciiRoot &a) {
    const long long n = a.skipped_bytes();
    if (n == 0) return "";
    return "; warning: " + std::to_string(n) + (n == 1 ? " byte" : " bytes") +
           " not understood were skipped, the first at offset " +
           std::to_string(a.first_skipped()) + " (any event in them is lost)";
}

// Large enough that no run of a few events with junk after them meets it.
constexpr long long kNoBlockRefusal = 65536;

// A file of blocks in which the scan finds no event at all in a large part is no run: random
// bytes or another format. Empty when the run passes.
std::string no_event_block(const AsciiRoot &a, const char *datafile, long long nevents) {
    if (nevents > 0 || a.skipped_bytes() < kNoBlockRefusal) return "";
    return std::string("data file ") + datafile + " holds no event block in " +
           std::to_string(a.skipped_bytes()) + " bytes after its header, not a run";
}

// From the data file to the complete ROOT file under its final name.
Outcome convert(const char *datafile, const char *extpath) {
    const quindle::DataFileCheck input = quindle::check_data_file(datafile);
    if (input.verdict == quindle::DataFileCheck::Refused) return refused(input.reason);
    const quindle::OutputPaths out = quindle::output_paths(datafile, extpath);
    const std::string &rootfile = out.rootfile;
    if (input.verdict == quindle::DataFileCheck::Convert &&
        quindle::is_same_file(rootfile, input.dev, input.ino))
        return refused("the output file " + rootfile + " is the data file itself");

    make_output_folder(out.folder);
    quindle::SafeOutput output;
    std::string error;
    TFile *f = output.create(rootfile, error)
                   ? TFile::OpenOnDescriptor(output.fd(), rootfile.c_str(), "", 1)
                   : nullptr;
    if (!f) {
        line("Error! Could not create the ROOT file " + rootfile + ", nothing converted.");
        return {1, "no ROOT file written: " + (error.empty() ? rootfile + " can not be written" : error)};
    }
    for (const std::string &name : output.removed_leftovers())
        line("Removed " + out.folder + "/" + name + ", left by a conversion that was killed");
    // Also single-threaded: the flusher only waits for the disk, which the work then need not.
    output.flush_in_background();

    // The file checked above, even if its name has changed since.
    AsciiRoot a(input.verdict == quindle::DataFileCheck::Convert ? input.open_name.c_str()
                                                                 : datafile,
                nullptr, nullptr);
    const bool opened = a.is_open();
    Histograms h;
    HeaderEntry header;
    // Without a data file there is no date.
    header.Date = a.is_open() ? a.date() : "";
    h.book_heap();
    TTree *header_tree = book_header_tree(header);
    const long long nevents = a.count_events();
    // A run that changes while it is read would give a file of neither its old nor its new
    // events: compared with the file as checked after each pass over it.
    auto changed = [&] { return opened ? quindle::changed_since_check(input, datafile) : ""; };
    std::string failure = changed();
    const std::string no_run = failure.empty() ? no_event_block(a, datafile, nevents) : "";
    if (failure.empty() && a.read_error())
        failure = std::string("data file ") + datafile + " could not be read";
    else if (failure.empty() && !no_run.empty())
        failure = no_run;
    else if (failure.empty() && nevents > INT_MAX)
        failure = "the run holds " + events_text(nevents) + ", more than the ROOT file's int " +
                  "counters hold";
    long long done = 0;
    if (failure.empty()) {
        header.NEvents = static_cast<int>(nevents);
        fill_header(a, header_tree, header, h);
        done = convert_events(a, nevents, header.PedByGain, [&output] { output.write_back(); }, h);
        failure = changed();
        if (done < nevents)
            failure = (failure.empty() ? std::string("data file ") + datafile + ":" : failure + ";") +
                      " event " + std::to_string(done + 1) + " of " + std::to_string(nevents) +
                      " could not be read";
    }
    const bool cut_short = a.cut_short();
    const std::string skipped = skipped_warning(a);
    a.close();
    output.write_back(); // the last events' baskets, while the histograms are written
    const bool written = write_file(f, h);
    delete f;
    // Once more after the file's last write: a run that changes later is newer than it, which
    // tells a campaign to convert it again.
    if (failure.empty()) failure = changed();
    if (failure.empty() && !written)
        failure = rootfile + " could not be written completely" +
                  (quindle::file_size_limit_reached()
                       ? " (File too large: the file-size limit, ulimit -f, was reached)"
                       : "");
    if (!failure.empty()) {
        line("Error! " + failure + ", nothing converted.");
        return {1, "no ROOT file written: " + failure};
    }

    // A run that could not be opened gives the file with the empty Header, but never in place
    // of one that is there.
    const bool unopenable = !opened;
    if (!output.commit(!unopenable, error)) {
        line("Error! " + error + ", nothing converted.");
        return {1, std::string("no ROOT file written: ") +
                       (unopenable ? "could not open the data file; " : "") + error};
    }
    if (unopenable)
        return {1, "wrote " + rootfile + " with no events: " +
                       (input.reason.empty() ? std::string("could not open data file ") + datafile
                                             : input.reason)};
    std::string closing = "wrote " + rootfile + " with " + events_text(done);
    if (cut_short)
        closing += "; warning: the run ends inside an event or block, which is not converted";
    return {0, closing + skipped};
}

} // namespace

// The data file path and the external path (or null), as given on the command line. The
// status of the conversion goes to *status when it is not null.
void Quindle(char *datafile, char *extpath, int *status = nullptr) {
    line(kSeparator);
    line("Decoding raw data...");
    line(kSeparator);
    gROOT->ProcessLine("#include <vector>");
    const Outcome o = convert(datafile, extpath);
    std::fprintf(stderr, "Quindle: %s\n", orvella::detail::printable(o.closing).c_str());
    if (status) *status = o.status;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        usage();
        std::fprintf(stderr, "Quindle: no ROOT file written: no data file given\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--info") == 0) {
        information();
        return 0;
    }
    // Like --info, further arguments are ignored.
    switch (option_of(argv[1])) {
    case Option::Help:
        help();
        return 0;
    case Option::Version:
        version();
        return 0;
    case Option::None:
        break;
    }
    line(std::string("File to process: ") + argv[1]);
    // An empty name would put the output folder at the file system's root.
    if (argc <= 3 && (argv[1][0] == '\0' || (argc == 3 && argv[2][0] == '\0'))) {
        const char *what = argv[1][0] == '\0' ? "data file name" : "external path";
        line(std::string("Error! The ") + what + " is empty.");
        std::fprintf(stderr, "Quindle: no ROOT file written: the %s is empty\n", what);
        return 2;
    }
    quindle::remove_temporary_on_signals();
    int status = 0;
    if (argc == 2) {
        Quindle(argv[1], nullptr, &status);
        return status;
    }
    if (argc == 3) {
        Quindle(argv[1], argv[2], &status);
        return status;
    }
    line("Error! Too many arguments given...");
    std::fprintf(stderr, "Quindle: no ROOT file written: too many arguments (a data file and "
                         "an external path at most)\n");
    return 2;
}
