#ifndef ORVELLA_Tracer
#define ORVELLA_Tracer

#include <deque>

class TH1D;

// A trend plot of one quantity: the last npoints points in a sliding window, mirrored into a
// histogram of npoints bins from 0 to npoints, oldest point in bin 1. With naverage above 1
// every naverage-th value given to fill adds a point: the running mean of all values so far.
// The tracer owns its histogram, which stays out of ROOT's directories (so that closing a
// file does not delete it under the tracer). A negative npoints counts as 0.
class Tracer {
  public:
    Tracer(const char *name, const char *title, int npoints, int naverage);
    virtual ~Tracer();
    Tracer(const Tracer &) = delete;
    Tracer &operator=(const Tracer &) = delete;

    void fill(double x);
    void add_point(double x);
    void Draw(const char *option = "");

    TH1D *histo() const { return _histo; }
    const std::deque<double> &points() const { return _points; }

  private:
    int _npoints;
    int _naverage;
    double _nfilled = 0;
    double _mean = 0;
    std::deque<double> _points;
    TH1D *_histo = nullptr;
};

#endif
