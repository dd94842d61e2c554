// update_fixture OUT.root: a file with a nested directory, written, closed, then opened in
// "UPDATE" for a new cycle of one name and a new name. tests/rootusers/update_expect.json
// holds what JSROOT must read from it, worked out from the fills below.
#include "TDirectory.h"
#include "TFile.h"
#include "TH1F.h"

#include <cstdio>
#include <memory>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    {
        TFile f(argv[1], "RECREATE");
        TH1F h("h", "spectrum", 4, 0, 4);
        for (int b = 1; b <= 4; ++b)
            for (int k = 0; k < b; ++k) h.Fill(b - 0.5); // bin b holds b
        h.Write();
        if (!f.mkdir("chip0/noise") || !f.cd("chip0/noise")) return 1;
        TH1F map("map", "noise map", 2, 0, 2);
        for (int k = 0; k < 3; ++k) map.Fill(0.5);
        map.Write();
        f.Close();
    }
    std::unique_ptr<TFile> u(TFile::Open(argv[1], "UPDATE"));
    if (!u || !u->IsOpen()) return 1;
    TH1F again("h", "spectrum", 4, 0, 4);
    for (int b = 1; b <= 4; ++b) again.Fill(b - 0.5); // one in each bin
    again.Write();
    TH1F added("added", "added in update", 2, 0, 2);
    added.Fill(1.5);
    added.Write();
    u->Close();
    return 0;
}
