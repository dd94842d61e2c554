#ifndef QUINDLE_SPY_SpyViews
#define QUINDLE_SPY_SpyViews

// What the monitoring program shows and keeps, in one place: the current event's views and
// the histograms accumulated over the events seen, the canvas that draws them all, and the
// ROOT file they are written to. Whatever else shows them (a window, a file, a server) asks
// this class for its objects.

#include "TCanvas.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AsciiRoot;
class TF1;
class TH1;
class TH1D;

// A canvas whose window's keys go to a function of the program's.
class SpyCanvas : public TCanvas {
  public:
    using TCanvas::TCanvas;
    std::function<void(int key, int keysym)> onKey;
    void HandleInput(EEventType event, Int_t px, Int_t py) override {
        if (event == kKeyPress && onKey) onKey(px, py);
    }
};

class SpyViews {
  public:
    // window false: the canvas lives in memory only, whatever the display.
    explicit SpyViews(bool window);
    ~SpyViews();
    SpyViews(const SpyViews &) = delete;
    SpyViews &operator=(const SpyViews &) = delete;

    // The reader's pedestals and noise after they are known, for their pad.
    void SetCalibration(const AsciiRoot &reader);
    // The reader's current event, processed and clustered, as event number n: shown, and
    // added to the accumulated histograms when accumulate is set.
    void ShowEvent(AsciiRoot &reader, long long n, bool accumulate);
    // A line of state (following, waiting, what became of the file) in the canvas's title.
    void SetStatus(const std::string &status);
    // Draws what changed since the last call.
    void Draw();
    // Writes every histogram and the canvas to path (beside it, renamed when complete);
    // false with the reason.
    bool Write(const std::string &path, std::string &error);

    SpyCanvas &Canvas() { return *fCanvas; }
    // The histograms, accumulated and of the current event, in the order of their pads.
    const std::vector<TH1 *> &Histograms() const { return fAll; }
    long long Accumulated() const { return fAccumulated; }
    long long Current() const { return fCurrent; }
    // Counts the changes to what is shown: equal counts, equal views.
    long long Revision() const { return fRevision; }
    const TH1D &HitMap() const { return *fHitMap; }

  private:
    void UpdateNoise();

    std::unique_ptr<SpyCanvas> fCanvas;
    TH1D *fSignal, *fClusters, *fSN, *fHitMap, *fCharge, *fSize, *fNoise, *fCmmd[2], *fPed;
    TF1 *fSeedCut, *fNeighCut;
    std::vector<TH1 *> fAll;
    std::vector<std::unique_ptr<TH1>> fOwned;
    // Per strip, over the strips outside clusters: sums for the noise.
    double fSum[256] = {}, fSum2[256] = {};
    long long fCount[256] = {};
    long long fAccumulated = 0, fCurrent = -1, fRevision = 0;
    std::string fStatus;
    bool fDirty = true;
};

#endif
