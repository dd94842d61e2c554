// converted_run_fixture QUINDLE OUT_DIR: a run made with orvgen, converted by the real tool and
// read back with TFile::Open: the Header values and every EventInfo entry against the generator's
// truth and the AsciiRoot reader. The file is then copied (before.root), reopened with "UPDATE"
// and given a histogram of the run's TDC times; update.json says what check_update.mjs must
// find in the updated file beside every key of the copy.
#include "AsciiRoot.h"
#include "JsonOut.h"
#include "OrvGen.h"
#include "RunProgram.h"

#include "TFile.h"
#include "TH1D.h"
#include "TTree.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Generates a run, has the external program convert it, and compares the resulting ROOT file value
// by value with what the generator reported. main collects one TruthEvent per event while the run
// is written; check_header and check_events then read the tree data back, the latter stepping an
// AsciiRoot reader in parallel. The file has to be closed before it is copied, and copied before
// the histogram goes in. Checks report through need, which adds to gFailures and lets the run go
// on, so the count decides the exit status at the end.
int gFailures = 0;

// Counts each failed check but prints only the first 20, so that one systematic error does not
// flood the log. It does not stop the caller: code that would go on to use a bad pointer or size
// has to test the condition again itself.
void need(bool ok, const std::string &what) {
    if (ok) return;
    if (++gFailures <= 20) std::printf("FAIL: %s\n", what.c_str());
}

// The upper 16 bits are a signed integral part and the lower 16 a fraction in steps of 1/65535,
// both scaled by 100. The fraction moves the value away from zero, hence the subtraction for
// negatives: 0x00018000 gives about 150.0008 and 0xFFFF8000 about -150.0008.
double decode_time(std::uint32_t clock) {
    const int integral = static_cast<std::int16_t>(static_cast<std::uint16_t>(clock >> 16));
    const double fraction = (clock & 0xFFFFu) / 65535.0;
    return integral >= 0 ? 100.0 * (integral + fraction) : 100.0 * (integral - fraction);
}

// ctime's layout, in UTC.
std::string ctime_utc(std::int64_t t0) {
    const std::time_t t = static_cast<std::time_t>(t0);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // %e pads a one-digit day with a space, and the newline belongs to ctime's text, so both take
    // part in the comparison: t0 = 0 gives "Thu Jan  1 00:00:00 1970\n".
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y\n", &tm);
    return buf;
}

// One event in the generator's raw words. When user is set, the checks expect zeros in place of
// clock, temp and adc.
struct TruthEvent {
    bool user;
    std::uint32_t clock;
    std::uint16_t temp;
    std::vector<unsigned short> adc;
};

void check_header(TFile &f, const orvgen::Config &cfg, const orvgen::RunTruth &truth) {
    TTree *h = nullptr;
    f.GetObject("Header", h);
    need(h != nullptr, "no Header tree");
    if (!h) return;
    Int_t nevents = -1, runtype = -1;
    std::vector<double> *ped = nullptr, *noise = nullptr, *gain = nullptr;
    std::string *date = nullptr;
    need(h->SetBranchAddress("NEvents", &nevents) == 0, "Header.NEvents");
    need(h->SetBranchAddress("RunType", &runtype) == 0, "Header.RunType");
    need(h->SetBranchAddress("PedByGain", &ped) == 0, "Header.PedByGain");
    need(h->SetBranchAddress("NoiseByGain", &noise) == 0, "Header.NoiseByGain");
    need(h->SetBranchAddress("Gain", &gain) == 0, "Header.Gain");
    need(h->SetBranchAddress("Date", &date) == 0, "Header.Date");
    need(h->GetEntries() == 1, "Header entries");
    need(h->GetEntry(0) > 0, "Header entry 0 not read");
    need(nevents == truth.reader_events, "NEvents " + std::to_string(nevents));
    need(runtype == cfg.run_type, "RunType " + std::to_string(runtype));
    need(date && *date == ctime_utc(cfg.t0), "Date \"" + (date ? *date : "") + "\"");
    // As with ROOT, the objects GetEntry made for null pointers belong to the caller.
    struct Owned {
        // References to the pointers, not copies, so the destructor frees what they hold on each
        // return path below; deleting one that is still null does nothing.
        std::vector<double> *&a, *&b, *&c;
        std::string *&d;
        ~Owned() { delete a; delete b; delete c; delete d; }
    } owned{ped, noise, gain, date};
    need(ped && noise && gain && ped->size() == 256 && noise->size() == 256 && gain->size() == 256,
         "calibration vectors of 256 channels");
    // need has only reported the problem, so the condition is tested again before the loop indexes
    // 256 elements.
    if (!ped || !noise || !gain || ped->size() != 256 || noise->size() != 256 || gain->size() != 256)
        return;
    for (int i = 0; i < 256; ++i)
        need((*ped)[i] == truth.ped[i] && (*noise)[i] == truth.noise[i] && (*gain)[i] == 1.0,
             "calibration of channel " + std::to_string(i));
}

// Every entry against the truth and against the reader; fills temps with the stored values.
void check_events(TFile &f, const std::string &orv, const std::vector<TruthEvent> &events,
                  std::vector<double> &temps) {
    TTree *t = nullptr;
    f.GetObject("EventInfo", t);
    need(t != nullptr, "no EventInfo tree");
    if (!t) return;
    Int_t n = 0;
    std::vector<unsigned short> *adc = nullptr;
    Double_t tdc = 0, temp = 0;
    need(t->SetBranchAddress("n", &n) == 0, "EventInfo.n");
    need(t->SetBranchAddress("ADC", &adc) == 0, "EventInfo.ADC");
    need(t->SetBranchAddress("TDCTime", &tdc) == 0, "EventInfo.TDCTime");
    need(t->SetBranchAddress("Temp", &temp) == 0, "EventInfo.Temp");
    need(t->GetEntries() == static_cast<Long64_t>(events.size()),
         "EventInfo has " + std::to_string(t->GetEntries()) + " entries");
    struct Owned {
        std::vector<unsigned short> *&v;
        // v refers to adc itself, which may still be null here, so the vector that a later
        // GetEntry stores there is the one deleted.
        ~Owned() { delete v; }
    } owned{adc};
    AsciiRoot reader(orv.c_str(), nullptr, nullptr);
    // Bounded by both counts, so a tree of the wrong length, already reported above, cannot lead
    // to an index past the end of events.
    for (Long64_t e = 0; e < t->GetEntries() && e < static_cast<Long64_t>(events.size()); ++e) {
        const std::string at = "entry " + std::to_string(e) + ": ";
        need(t->GetEntry(e) > 0, at + "not read");
        // The reader moves on by one event per tree entry. This call must stay ahead of the
        // continue below, or every later comparison would be one event off.
        need(reader.read_event() == 0, at + "the reader has no such event");
        const TruthEvent &w = events[static_cast<size_t>(e)];
        need(n == e + 1, at + "n " + std::to_string(n));
        need(adc && adc->size() == 256, at + "ADC of 256 channels");
        // The entry adds nothing to temps, which main notices when it compares the sizes.
        if (!adc || adc->size() != 256) continue;
        // Collected over all channels so that a bad entry gives one message per comparison instead
        // of up to 256.
        bool sameTruth = true, sameReader = true;
        for (int i = 0; i < 256; ++i) {
            sameTruth = sameTruth && (*adc)[i] == (w.user ? 0 : w.adc[i]);
            sameReader = sameReader && (*adc)[i] == reader.data(i);
        }
        need(sameTruth, at + "ADC differs from the event written");
        need(sameReader, at + "ADC differs from the reader's");
        need(tdc == (w.user ? 0.0 : decode_time(w.clock)), at + "TDCTime " + std::to_string(tdc));
        // Raw word to degrees: 500 gives 20.2, and the zero of a user block gives -39.8, not 0.
        need(temp == 0.12 * (w.user ? 0 : w.temp) - 39.8, at + "Temp " + std::to_string(temp));
        need(tdc == reader.time() && temp == reader.temp(), at + "time or temperature not the reader's");
        temps.push_back(temp);
    }
}

// ROOT's lookup for equal bins: 0 below, nbins + 1 at or above the upper edge.
int bin_of(double x, int n, double lo, double hi) {
    // With n = 40, lo = 5 and hi = 45, x = 5 falls in bin 1, 44.5 in bin 40 and 45 in bin 41. The
    // negated test below also sends a NaN to n + 1.
    if (x < lo) return 0;
    if (!(x < hi)) return n + 1;
    return 1 + static_cast<int>(n * (x - lo) / (hi - lo));
}

bool copy_file(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    // Inserting no characters sets failbit on out, so an empty source counts as a failed copy, as
    // does one that could not be opened.
    out << in.rdbuf();
    return in.good() && out.good();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: converted_run_fixture QUINDLE OUT_DIR\n");
        return 2;
    }
    setenv("TZ", "UTC", 1); // the reader's date is in local time; the tool runs in UTC too
    tzset();
    const std::string quindle = argv[1], dir = argv[2];
    const std::string orv = dir + "/readback.orv", root = dir + "/RootFiles/readback.root";
    // Without this, a file left by an earlier run could pass the checks although the conversion
    // wrote nothing.
    std::remove(root.c_str());

    orvgen::Config cfg;
    cfg.seed = 31;
    cfg.events = 600;
    cfg.checkpoint_every = 100;
    cfg.user_every = 150; // read as zeroed events
    cfg.time_sigma = 40;
    orvgen::RunTruth truth;
    std::vector<TruthEvent> events;
    // The samples are copied into a vector of their own, so they remain after the callback
    // returns.
    if (orvgen::write_run(orv, cfg, &truth, [&](const orvgen::EventTruth &t) {
            events.push_back({t.user_data, t.clock, t.temp,
                              std::vector<unsigned short>(t.adc, t.adc + 256)});
        }) != 0)
        return 1;
    const ProgramResult r = run_program(quindle, {orv});
    need(events.size() > 4 && events[150].user, "no user data block in the run");
    need(r.status == 0, "Quindle exited with " + std::to_string(r.status) + ": " + r.err);

    std::vector<double> temps;
    {
        TFile *f = TFile::Open(root.c_str());
        need(f && f->IsOpen(), "TFile::Open(" + root + ")");
        if (!f || !f->IsOpen()) return 1;
        check_header(*f, cfg, truth);
        check_events(*f, orv, events, temps);
        delete f;
    }
    need(copy_file(root, dir + "/before.root"), "copy of the converted file");

    // TDC times of the run, from the generator's clock words; user blocks read as time 0.
    const int nb = 40;
    const double lo = 5, hi = 45;
    // Cell 0 is the underflow, 1 to 40 are the bins and 41 is the overflow.
    std::vector<double> cells(nb + 2, 0.0);
    double sw = 0, swx = 0, swx2 = 0;
    {
        TFile *f = TFile::Open(root.c_str(), "UPDATE");
        need(f && f->IsOpen() && f->IsWritable(), "TFile::Open(" + root + ", \"UPDATE\")");
        if (!f || !f->IsOpen()) return 1;
        // As in ROOT, a histogram made while a file is the current directory belongs to that file,
        // so Write stores it there and no delete is needed here.
        TH1D *h = new TH1D("hTime", "TDC time per event;time [ns];events", nb, lo, hi);
        for (const TruthEvent &w : events) {
            const double x = w.user ? 0.0 : decode_time(w.clock);
            h->Fill(x);
            const int b = bin_of(x, nb, lo, hi);
            cells[static_cast<size_t>(b)] += 1;
            // ROOT leaves underflow and overflow out of the statistics sums, though they still
            // count as cells and entries.
            if (b == 0 || b > nb) continue;
            sw += 1;
            swx += x;
            swx2 += x * x;
        }
        // The run has to reach both flow cells and the bins between, or the comparison of the
        // updated file would leave a case untried.
        need(cells[0] > 0 && cells[nb + 1] > 0 && sw > 0, "times in neither flow or none inside");
        need(temps.size() == events.size(), "not every temperature read back");
        h->Write();
        f->Close();
        delete f;
    }

    JsonOut j;
    j.beginObject().key("before").value(dir + "/before.root");
    j.key("added").beginArray().value("hTime").value(1).value("TH1D").value("TDC time per event");
    j.endArray();
    j.key("object").beginObject().key("read").value("hTime;1").key("typename").value("TH1D");
    j.key("fields").beginObject().key("fTitle").value("TDC time per event");
    j.key("fXaxis.fTitle").value("time [ns]").key("fYaxis.fTitle").value("events");
    j.key("fXaxis.fNbins").value(nb).key("fXaxis.fXmin").value(lo).key("fXaxis.fXmax").value(hi);
    j.key("fEntries").value(static_cast<double>(events.size()));
    // Each fill has weight 1, so the sum of squared weights equals the sum of weights.
    j.key("fTsumw").value(sw).key("fTsumw2").value(sw).key("fTsumwx").value(swx);
    j.key("fTsumwx2").value(swx2).key("fArray").array(cells);
    j.endObject().endObject();
    j.key("trees").beginArray().value("Header").value("EventInfo").endArray();
    j.endObject();
    need(j.save(dir + "/update.json"), "update.json written");
    if (gFailures) {
        std::printf("%d check(s) failed\n", gFailures);
        return 1;
    }
    std::printf("ok: %zu events read back from %s and a histogram added\n", events.size(),
                root.c_str());
    return 0;
}
