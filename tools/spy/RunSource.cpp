#include "RunSource.h"

#include "TCanvas.h"
#include "TH2.h"
#include "TROOT.h"

#include <iostream>
#include <utility>

#include <sys/stat.h>

namespace {

// The library prints its progress and its reports on standard output; the program keeps
// standard output for its own lines, so they go to standard error meanwhile.
struct OutToErr {
    std::streambuf *saved;
    OutToErr() : saved(std::cout.rdbuf(std::cerr.rdbuf())) {}
    ~OutToErr() { std::cout.rdbuf(saved); }
};

} // namespace

RunSource::RunSource(std::string run, std::string pedestals, std::string gain, std::string mask)
    : _run(std::move(run)), _pedestals(std::move(pedestals)), _gain(std::move(gain)),
      _mask(std::move(mask)) {}

bool RunSource::open(std::string &error) {
    error.clear();
    struct stat st;
    if (::stat(_run.c_str(), &st) != 0) {
        error = "cannot find " + _run;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = _run + " is not a regular file";
        return false;
    }
    if (st.st_size < kHeaderBytes) return false; // its header is still being written
    OutToErr quiet;
    _reader.reset(new AsciiRoot(_run.c_str(), _pedestals.empty() ? nullptr : _pedestals.c_str(),
                                _gain.empty() ? nullptr : _gain.c_str()));
    if (!_reader->is_open()) {
        _reader.reset();
        error = "cannot open " + _run;
        return false;
    }
    if (!_mask.empty()) _reader->load_masking(_mask.c_str());
    // Loading pedestals draws them on a canvas of their own, which would sit over the view.
    if (TObject *c = gROOT->GetListOfCanvases()->FindObject("Pedcanvas")) delete c;
    _reader->set_verbose(false);
    _marks.assign(1, _reader->tell());
    _next = _found = 0;
    return true;
}

RunSource::Got RunSource::compute_pedestals(int n, bool follow) {
    // The pass reads one event more than it uses: all n + 1 must be whole.
    Got got = read_at(n);
    if (got == kNotYet && follow) return kNotYet;
    {
        OutToErr quiet;
        _reader->rewind();
        delete _reader->compute_pedestals(n, true);
        if (TObject *h = gROOT->FindObject("hSig")) delete h;
    }
    // The computation leaves the reader at the first event.
    _next = 0;
    return kEvent;
}

RunSource::Got RunSource::read_next() {
    if (_next % kMarkEvery == 0 && _next / kMarkEvery == static_cast<long long>(_marks.size()))
        _marks.push_back(_reader->tell());
    const int r = _reader->read_event_growing();
    if (r == AsciiRoot::kNotYet) return kNotYet;
    if (r != 0) return kEnd;
    ++_next;
    if (_next > _found) _found = _next;
    return kEvent;
}

RunSource::Got RunSource::read_at(long long n) {
    if (n < 0) return kEnd;
    if (n < _next) {
        // Back to the last mark at or before n.
        long long k = n / kMarkEvery;
        if (k >= static_cast<long long>(_marks.size()))
            k = static_cast<long long>(_marks.size()) - 1;
        if (!_reader->seek(_marks[k])) return kEnd;
        _next = k * kMarkEvery;
    } else if (n > _next) {
        long long k = n / kMarkEvery;
        if (k < static_cast<long long>(_marks.size()) && k * kMarkEvery > _next) {
            if (!_reader->seek(_marks[k])) return kEnd;
            _next = k * kMarkEvery;
        }
    }
    while (_next < n) {
        const Got got = read_next();
        if (got != kEvent) return got;
    }
    return read_next();
}
