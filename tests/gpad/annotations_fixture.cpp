// Writes annotations.root: canvas "ann" with a histogram, a second one drawn "same", and on
// them a legend (header and three entries), a TLatex in NDC, a line and an arrow in user
// coordinates, and a pave of two text lines; annotations.json lists what was put in, for the
// JSROOT check. Then reads the canvas back and writes it again to annotations_rewritten.root.
// Usage: gpad_annotations_fixture OUTDIR

#include "JsonOut.h"

#include "TArrow.h"
#include "TCanvas.h"
#include "TFile.h"
#include "TH1.h"
#include "TLatex.h"
#include "TLegend.h"
#include "TLine.h"
#include "TPaveText.h"
#include "TROOT.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gpad_annotations_fixture OUTDIR\n");
        return 2;
    }
    gROOT->SetBatch(kTRUE);
    const std::string dir = argv[1];
    TFile *f = TFile::Open((dir + "/annotations.root").c_str(), "RECREATE");
    if (!f) return 1;
    auto *c = new TCanvas("ann", "annotated", 700, 500);
    auto *data = new TH1D("data", "Cluster charge", 10, 0, 10);
    auto *model = new TH1D("model", "Model", 10, 0, 10);
    for (int b = 1; b <= 10; ++b) {
        data->SetBinContent(b, 10 * b);
        model->SetBinContent(b, 9 * b);
    }
    model->SetLineColor(2);
    data->Draw();
    model->Draw("same");

    const char *header = "Run 42";
    const char *labels[] = {"data", "model", "band"};
    const char *options[] = {"lep", "l", "f"};
    auto *leg = new TLegend(0.6, 0.7, 0.88, 0.88, header);
    leg->AddEntry(data, labels[0], options[0]);
    leg->AddEntry(model, labels[1], options[1]);
    leg->AddEntry(static_cast<TObject *>(nullptr), labels[2], options[2]);
    leg->Draw();

    const char *latexText = "#mu = 3.2 #pm 0.1, #sigma_{x}^{2}, #sqrt{s}";
    TLatex latex;
    latex.SetTextSize(0.04);
    latex.SetTextAlign(12);
    TLatex *drawn = latex.DrawLatexNDC(0.15, 0.8, latexText);

    auto *line = new TLine(2, 50, 8, 50);
    line->SetLineColor(4);
    line->SetLineWidth(2);
    line->Draw();
    auto *arrow = new TArrow(3, 80, 6, 60, 0.03, "|>");
    arrow->Draw();

    const char *paveLines[] = {"S/N = 21.5", "MPV = 3.2 fC"};
    auto *pave = new TPaveText(0.15, 0.5, 0.4, 0.65, "brNDC");
    for (const char *l : paveLines)
        pave->AddText(l);
    pave->Draw();

    const Int_t bytes = c->Write();
    f->Close();
    delete f;

    JsonOut j;
    j.beginObject().key("canvas").value("ann").key("width").value(700).key("height").value(500);
    j.key("legend").beginObject().key("x1").value(0.6).key("y1").value(0.7).key("x2").value(0.88);
    j.key("y2").value(0.88).key("header").value(header).key("entries").beginArray();
    for (int k = 0; k < 3; ++k)
        j.beginObject().key("label").value(labels[k]).key("option").value(options[k]).endObject();
    j.endArray().key("objects").beginArray().value("data").value("model").endArray().endObject();
    j.key("latex").beginObject().key("text").value(latexText).key("x").value(0.15).key("y").value(0.8);
    j.key("size").value(0.04f).key("align").value(12).endObject();
    j.key("line").beginArray().value(2).value(50).value(8).value(50).endArray();
    j.key("arrow").beginObject().key("points").beginArray().value(3).value(80).value(6).value(60).endArray();
    j.key("size").value(0.03f).key("option").value("|>").endObject();
    j.key("pave").beginObject().key("corners").beginArray().value(0.15).value(0.5).value(0.4).value(0.65);
    j.endArray().key("lines").beginArray().value(paveLines[0]).value(paveLines[1]).endArray().endObject();
    j.endObject();
    std::FILE *out = std::fopen((dir + "/annotations.json").c_str(), "w");
    if (!out) return 1;
    std::fputs(j.str().c_str(), out);
    std::fclose(out);
    if (bytes <= 0 || !drawn) return 1;

    TFile *in = TFile::Open((dir + "/annotations.root").c_str());
    TFile *again = TFile::Open((dir + "/annotations_rewritten.root").c_str(), "RECREATE");
    if (!in || !again) return 1;
    TObject *read = in->Get("ann");
    if (!read || again->WriteTObject(read, "ann") <= 0) return 1;
    delete read;
    again->Close();
    in->Close();
    delete again;
    delete in;
    return 0;
}
