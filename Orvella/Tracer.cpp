#include "Tracer.h"

#include "TH1.h"

Tracer::Tracer(const char *name, const char *title, int npoints, int naverage)
    : _npoints(npoints < 0 ? 0 : npoints), _naverage(naverage) {
    _histo = new TH1D(name, title, _npoints, 0, _npoints);
    _histo->SetDirectory(nullptr);
}

Tracer::~Tracer() {
    delete _histo;
}

void Tracer::fill(double x) {
    if (_naverage > 1) {
        _mean = (x + _nfilled * _mean) / (_nfilled + 1);
        _nfilled += 1;
        if (static_cast<long long>(_nfilled) % _naverage == 0) add_point(_mean);
    } else {
        add_point(x);
    }
}

void Tracer::add_point(double x) {
    _points.push_back(x);
    if (_points.size() > static_cast<unsigned>(_npoints)) _points.pop_front();
    int bin = 1;
    for (double p : _points)
        _histo->SetBinContent(bin++, p);
}

void Tracer::Draw(const char *option) {
    _histo->Draw(option);
}
