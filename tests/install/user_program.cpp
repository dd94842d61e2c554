// A program of the library's users, built outside the project: it reads a run and writes a
// histogram, with nothing but the public headers and the two static libraries.
#include "AsciiRoot.h"
#include "ChanList.h"
#include "TFile.h"
#include "TH1.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) return 2;
    AsciiRoot reader(argv[1], nullptr, nullptr);
    TFile *f = TFile::Open(argv[2], "RECREATE");
    if (!reader.is_open() || !f) return 1;
    TH1D *h = new TH1D("adc0", "channel 0", 1024, -0.5, 1023.5);
    int events = 0;
    while (reader.read_event() == 0) {
        h->Fill(reader.data(0));
        ++events;
    }
    ChanList chips("0-255");
    f->Write();
    f->Close();
    std::printf("%d events, %d channels in the list\n", events, chips.Nch());
    return events > 0 ? 0 : 1;
}
