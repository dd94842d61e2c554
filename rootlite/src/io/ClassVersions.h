#ifndef ROOTLITE_IO_CLASSVERSIONS_H
#define ROOTLITE_IO_CLASSVERSIONS_H

// The class versions written to files: the set ROOT 6.06/6.08 wrote. ROOT 5.34 (the release the
// users' analysis scripts were made for) reads these with its own compiled classes, and every
// ROOT 6, uproot and JSROOT read them through the StreamerInfo stored in the file. The newer
// set of ROOT 6.14+ (TH1 8, TTree 20, ...) would force ROOT 5.34 into schema evolution.
// Checksums are not listed here: they are computed from the member descriptions.

#include "RtypesCore.h"

namespace rootlite {
namespace versions {

constexpr Int_t kFileVersion = 60806; // the file header's fVersion: ROOT 6.08/06

constexpr Version_t TObject = 1;
constexpr Version_t TNamed = 1;
constexpr Version_t TString = 2;
constexpr Version_t TAttLine = 2;
constexpr Version_t TAttFill = 2;
constexpr Version_t TAttMarker = 2;
constexpr Version_t TAttAxis = 4;
constexpr Version_t TAxis = 10;
constexpr Version_t TCollection = 3;
constexpr Version_t TSeqCollection = 0;
constexpr Version_t TList = 5;
constexpr Version_t THashList = 0;
constexpr Version_t TObjArray = 3;
constexpr Version_t TObjString = 1;
constexpr Version_t TParameter = 2;
constexpr Version_t TArray = 1;

constexpr Version_t TH1 = 7;
constexpr Version_t TH1F = 2;
constexpr Version_t TH1D = 2;
constexpr Version_t TH2 = 4;
constexpr Version_t TH2D = 3;
constexpr Version_t TH1I = 2;
constexpr Version_t TH2F = 3;
constexpr Version_t TGraph = 4;
constexpr Version_t TGraphErrors = 3;
constexpr Version_t TProfile = 7;
constexpr Version_t TProfile2D = 8;
// Functions as 6.04 to 6.08 wrote them: TF1 holds its formula as a TFormula object.
constexpr Version_t TF1 = 9;
constexpr Version_t TFormula = 10;
constexpr Version_t TF1Parameters = 1;

// Pads and canvases: TQObject and TAttBBox2D are bases that write nothing or an empty record.
constexpr Version_t TAttPad = 4;
constexpr Version_t TAttCanvas = 1;
constexpr Version_t TAttBBox2D = 0;
constexpr Version_t TQObject = 1;
constexpr Version_t TVirtualPad = 3;
constexpr Version_t TPad = 13;
constexpr Version_t TCanvas = 8;
// Annotations drawn on pads.
constexpr Version_t TAttText = 2;
constexpr Version_t TLine = 3;
constexpr Version_t TArrow = 2;
constexpr Version_t TBox = 3;
constexpr Version_t TPave = 3;
constexpr Version_t TPaveText = 2;
constexpr Version_t TText = 3;
constexpr Version_t TLatex = 2;
constexpr Version_t TLegend = 2;
constexpr Version_t TLegendEntry = 1;

constexpr Version_t TTree = 19;
constexpr Version_t TBranch = 12;
constexpr Version_t TBranchElement = 10;
constexpr Version_t TBranchRef = 1;
constexpr Version_t TRefTable = 3;
constexpr Version_t TLeaf = 2;
constexpr Version_t TLeafI = 1;
constexpr Version_t TLeafD = 1;
constexpr Version_t TLeafB = 1;
constexpr Version_t TLeafS = 1;
constexpr Version_t TLeafL = 1;
constexpr Version_t TLeafF = 1;
constexpr Version_t TLeafO = 1;
constexpr Version_t TLeafC = 1;
constexpr Version_t TLeafElement = 1;
constexpr Version_t TBasket = 2; // basket header only; no StreamerInfo
constexpr Version_t STLCollection = 6;

// The classes that describe classes, inside the StreamerInfo record.
constexpr Version_t TStreamerInfo = 9;
constexpr Version_t TStreamerElement = 4;
constexpr Version_t TStreamerBase = 3;
constexpr Version_t TStreamerBasicType = 2;
constexpr Version_t TStreamerBasicPointer = 2;
constexpr Version_t TStreamerObject = 2;
constexpr Version_t TStreamerObjectAny = 2;
constexpr Version_t TStreamerObjectPointer = 2;
constexpr Version_t TStreamerObjectAnyPointer = 2;
constexpr Version_t TStreamerString = 2;
constexpr Version_t TStreamerSTL = 3;
constexpr Version_t TStreamerSTLstring = 2;
constexpr Version_t TStreamerLoop = 2;

// Key, directory and free-segment record versions; +1000 when 64-bit seeks are needed.
constexpr Version_t TKey = 4;
constexpr Version_t TDirectory = 5;
constexpr Version_t TFree = 1;

} // namespace versions
} // namespace rootlite

#endif
