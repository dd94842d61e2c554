/*
 * Holds the expected side of ROOT file comparisons as constant tables: class descriptions,
 * serialized histograms with the numbers they hold, and the first baskets of three branches. Four
 * inline functions hand out references to lists built on first use; the histogram data are plain
 * arrays. The class tables hang together by checksum: a base element repeats the checksum and
 * version of the class it names, so TH1F can be followed to TH1, TNamed and TObject. ExpectElement
 * in InfoCompare.h compares one element at a time, titles included, so changing a character here
 * changes what the tests demand.
 */
#ifndef QUINDLE_TESTS_REFERENCEFACTS_H
#define QUINDLE_TESTS_REFERENCEFACTS_H

// Facts taken from files written by real ROOT 6.08/06 and 6.24/06 (gauss-h1.root,
// gauss-h2.root and tprofile.root of the go-hep project's test data), so that the tests need
// no ROOT and no copy of those files:
//   - the StreamerInfo elements ROOT stores for each histogram class;
//   - the uncompressed object payloads of the histograms h1d, h1f (gauss-h1.root) and h2d
//     (gauss-h2.root), and the values they hold.
// Each group of facts is the output of the rootinspect command written above it
// ("// $ rootinspect ..."), run in the folder of the reference files; tests/rootlite/reference
// holds copies, and tools/rootinspect/check_facts.sh (a test) checks that every group still
// regenerates to the same text. New facts are added the same way: the command, then its output.
//
// The data come from the go-hep project: Copyright (c) The go-hep Authors. All rights
// reserved. Redistribution and use in source and binary forms, with or without modification,
// are permitted provided that the following conditions are met: (1) redistributions of source
// code must retain the above copyright notice, this list of conditions and the following
// disclaimer; (2) redistributions in binary form must reproduce the above copyright notice,
// this list of conditions and the following disclaimer in the documentation and/or other
// materials provided with the distribution; (3) neither the name of the go-hep project nor the
// names of its contributors may be used to endorse or promote products derived from this
// software without specific prior written permission. THIS SOFTWARE IS PROVIDED BY THE
// COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING,
// BUT NOT LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR
// PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR
// ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES ARISING IN ANY
// WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.

#include <vector>

namespace reference {

// One row stands for one base class or one data member, in the form a StreamerInfo record gives
// it. The rows below are filled by position, so the order of the fields is part of the format that
// the generating command prints: reordering them means regenerating each table. Fields that do not
// apply to a kind of element hold 0 or an empty string, and ExpectElement compares these too. A
// row for a plain member therefore also checks that no base checksum and no counter turned up
// where none belongs.
struct ElementFact {
    // The element class cls tells which later fields carry a value: TStreamerBase rows fill the
    // base fields, TStreamerBasicPointer rows the count fields. For a base, name is the name of
    // the base class and not of a member. The title is the member's comment, and parts of it have
    // a meaning to ROOT: a leading [fBufferSize] names the member that holds the array length, and
    // a leading -> marks a pointer that is expected not to be null. Titles are compared literally,
    // so doubled spaces as in "Initial Size of  Basket Buffer" must stay.
    const char *cls, *name, *title;
    // ROOT's element code and the size in bytes. A pointer to an array of basic values has the
    // code of the value plus 40: double is 8 and double* is 48, int is 3 and int* is 43, Long64_t
    // is 16 and Long64_t* is 56. For these rows the size is that of one value and not of the
    // pointer, so fBasketBytes as int* has 4, while a pointer to an object has 8. A base has size
    // 0. An integer that serves as an array length has code 6 instead of 3, as fBufferSize does.
    int type, size;
    // The type as text; it does not determine the code. "int" comes with 3 for fNbins and with 6
    // for the counter fBufferSize, and "unsigned int" with 13 for fUniqueID and 15 for fBits, so
    // both have to be compared. An enum keeps its own name but is stored as an int:
    // TH1::EBinErrorOpt has code 3 and size 4. Each base has the word BASE here, since its class
    // is already in name. Pointers keep their star, which separates an embedded TObjArray from a
    // TObjArray*.
    const char *typeName;
    // The checksum of the base class's layout, and 0 in rows that are not a base. It has to equal
    // the checksum in the base's own InfoFact when both describe the same version: TH1F names TH1
    // with 0x3F5EB8A3, which is also the checksum of the TH1 entry. A reader of the file gets this
    // number from the second slot of the element's index array, and there it is a signed int; that
    // is why ExpectElement converts maxIndex[1] to unsigned before comparing. Without the
    // conversion values above 0x7FFFFFFF would be compared as negative numbers.
    unsigned baseCheckSum;
    // The version of the base class. A 0 does not by itself mean that the row is no base: TList
    // names TSeqCollection with version 0, because that class has version 0, and TPad does the
    // same with TAttBBox2D. Use cls to tell a base from a member. Version and checksum move
    // together when a layout changes, as with TH1D, which is version 2 with 0xF03880DE in its own
    // entry but version 3 with 0xF9B1569F as the base of TProfile. ExpectElement can leave both
    // out through its checkBase argument.
    int baseVersion;
    // For an array member of variable length, the member that holds its length and the class that
    // declares that member. fBuffer of TH1 has fBufferSize and TH1, the same name that stands in
    // brackets in its title. Several arrays may share one counter: fClusterRangeEnd and
    // fClusterSize both use fNClusterRange, and three arrays of TBranch use fMaxBaskets. In these
    // tables the counter comes before its arrays, which a reader needs, since it must know the
    // length before it meets the values. Other rows hold empty strings rather than null pointers,
    // so a comparison with a string works for each row.
    const char *countName, *countClass;
    // The version of the class named in countClass, not of the element's own type. In these tables
    // the counter sits in the same class as the array, so the number repeats the version of the
    // enclosing InfoFact: 7 for fBuffer in TH1, 19 for the cluster arrays in TTree and 12 for the
    // basket arrays in TBranch. Whoever moves a table to a newer version of a class has to expect
    // this number to change in the array rows as well as the version at the top of the entry.
    int countVersion;
};

// The description of one class: its identity in the first four fields and its layout in the list
// of elements. An entry covers just what the class itself adds. TH1D has two rows, its bases TH1
// and TArrayD, and the axes or statistics must be looked up under TH1. To get the complete layout,
// follow the TStreamerBase rows by name from entry to entry and take the elements in order.
// FindInfo does the matching lookup by class name on the side of the file that was read back.
struct InfoFact {
    // The class name, unique within a list and also across the three lists of this header, so it
    // can serve as the search key. It is the same spelling that a TStreamerBase row uses in name
    // and that the commands above the groups take as arguments. Within a group the entries stand
    // in the order of those arguments: TObject first and TH1D last for gauss-h1.root. That order
    // is not the order in which ROOT lists the classes in a file; InfoRecordFacts.h holds that
    // one, and for the same file it begins with TH1D.
    const char *cls;
    // The reference file the entry was taken from, equal to the file in the command above its
    // group. It matters because one list mixes several files: in HistogramInfos the 1-D classes
    // come from gauss-h1.root, the 2-D ones from gauss-h2.root and the profiles from
    // tprofile.root, which a newer ROOT wrote. When a base row and the entry of that base
    // disagree, comparing the two file names shows whether they come from different sources.
    // TProfile and TH1D are such a pair.
    const char *file;
    // The class version that ROOT stores with the description. Version 0 is a real value and not a
    // gap: THashList, TSeqCollection and TAttBBox2D have it. The number is the first thing to
    // check when a class is updated, because base rows in other entries repeat it: TAttAxis is 4
    // here and 4 in the base row of TAxis, TBranch is 12 here and 12 in the rows of TBranchElement
    // and TBranchRef. Changing it in one place alone would make the tables contradict each other.
    int version;
    // ROOT's checksum over the layout of the class, kept as unsigned because about half of the
    // possible values do not fit a positive int; TObject's 0x901BC02D is one of them. It catches
    // changes that the version does not, such as a renamed member under an unchanged number. A
    // class without elements has one too: TString has 0x00017419 although its list is empty. The
    // value is copied from the file and not calculated here, so editing an element by hand leaves
    // a checksum that no longer belongs to it.
    unsigned checksum;
    // The elements in the order of the record, which is also the order in which the members are
    // streamed. Base classes come first, then the data members as they are declared; a comparison
    // by index therefore also checks the order. The list may be empty, as for TString and
    // TAttBBox2D, so code that walks it must not reach for a first element unchecked. Compare the
    // lengths before comparing row by row, or an element missing at the end would go unnoticed.
    std::vector<ElementFact> elements;
};

// As ROOT 6.08 wrote them, except TProfile/TProfile2D (6.24, whose base classes are newer:
// TH1D v3, TH2D v4; their other elements are unchanged).
inline const std::vector<InfoFact> &HistogramInfos()
{
    // Built once, on the first call, and then shared: a local static in an inline function is a
    // single object for the whole program, even when several test files include this header, and
    // its construction is guarded against threads that arrive together. The list has 19 entries:
    // 15 from the first command, then TH2 and TH2D, then the two profiles. The strings are
    // pointers to literals, so entries can be copied cheaply without a question of ownership. Keep
    // each command line directly above its group, as the regeneration check relies on the pair.
    static const std::vector<InfoFact> facts = {
    // $ rootinspect --facts=info gauss-h1.root TObject TNamed TAttLine TAttFill TAttMarker TAxis TAttAxis THashList TList TSeqCollection TCollection TString TH1 TH1F TH1D
    {"TObject", "gauss-h1.root", 1, 0x901BC02DU, {
        {"TStreamerBasicType", "fUniqueID", "object unique identifier", 13, 4, "unsigned int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBits", "bit field status word", 15, 4, "unsigned int", 0x00000000U, 0, "", "", 0},
    }},
    {"TNamed", "gauss-h1.root", 1, 0xDFB74A3CU, {
        {"TStreamerBase", "TObject", "Basic ROOT object", 66, 0, "BASE", 0x901BC02DU, 1, "", "", 0},
        {"TStreamerString", "fName", "object identifier", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerString", "fTitle", "object title", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
    }},
    {"TAttLine", "gauss-h1.root", 2, 0x94074549U, {
        {"TStreamerBasicType", "fLineColor", "Line color", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLineStyle", "Line style", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLineWidth", "Line width", 2, 2, "short", 0x00000000U, 0, "", "", 0},
    }},
    {"TAttFill", "gauss-h1.root", 2, 0xFFD92A92U, {
        {"TStreamerBasicType", "fFillColor", "Fill area color", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFillStyle", "Fill area style", 2, 2, "short", 0x00000000U, 0, "", "", 0},
    }},
    {"TAttMarker", "gauss-h1.root", 2, 0x291D8BECU, {
        {"TStreamerBasicType", "fMarkerColor", "Marker color", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMarkerStyle", "Marker style", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMarkerSize", "Marker size", 5, 4, "float", 0x00000000U, 0, "", "", 0},
    }},
    {"TAxis", "gauss-h1.root", 10, 0x5A496E70U, {
        {"TStreamerBase", "TNamed", "The basis for a named object (name, title)", 67, 0, "BASE", 0xDFB74A3CU, 1, "", "", 0},
        {"TStreamerBase", "TAttAxis", "Axis attributes", 0, 0, "BASE", 0x5C6FFF3EU, 4, "", "", 0},
        {"TStreamerBasicType", "fNbins", "Number of bins", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXmin", "low edge of first bin", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXmax", "upper edge of last bin", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectAny", "fXbins", "Bin edges array in X", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFirst", "first bin to display", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLast", "last bin to display", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBits2", "second bit status word", 12, 2, "unsigned short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTimeDisplay", "on/off displaying time values instead of numerics", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerString", "fTimeFormat", "Date&time format, ex: 09/12/99 12:34:00", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fLabels", "List of labels", 64, 8, "THashList*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fModLabs", "List of modified labels", 64, 8, "TList*", 0x00000000U, 0, "", "", 0},
    }},
    {"TAttAxis", "gauss-h1.root", 4, 0x5C6FFF3EU, {
        {"TStreamerBasicType", "fNdivisions", "Number of divisions(10000*n3 + 100*n2 + n1)", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAxisColor", "Color of the line axis", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLabelColor", "Color of labels", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLabelFont", "Font for labels", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLabelOffset", "Offset of labels", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLabelSize", "Size of labels", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTickLength", "Length of tick marks", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTitleOffset", "Offset of axis title", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTitleSize", "Size of axis title", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTitleColor", "Color of axis title", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTitleFont", "Font for axis title", 2, 2, "short", 0x00000000U, 0, "", "", 0},
    }},
    {"THashList", "gauss-h1.root", 0, 0xCC7E49C1U, {
        {"TStreamerBase", "TList", "Doubly linked list", 0, 0, "BASE", 0x69C5C3BBU, 5, "", "", 0},
    }},
    {"TList", "gauss-h1.root", 5, 0x69C5C3BBU, {
        {"TStreamerBase", "TSeqCollection", "Sequenceable collection ABC", 0, 0, "BASE", 0xFC6C3BC6U, 0, "", "", 0},
    }},
    {"TSeqCollection", "gauss-h1.root", 0, 0xFC6C3BC6U, {
        {"TStreamerBase", "TCollection", "Collection abstract base class", 0, 0, "BASE", 0x57E3CB9CU, 3, "", "", 0},
    }},
    {"TCollection", "gauss-h1.root", 3, 0x57E3CB9CU, {
        {"TStreamerBase", "TObject", "Basic ROOT object", 66, 0, "BASE", 0x901BC02DU, 1, "", "", 0},
        {"TStreamerString", "fName", "name of the collection", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fSize", "number of elements in collection", 3, 4, "int", 0x00000000U, 0, "", "", 0},
    }},
    {"TString", "gauss-h1.root", 2, 0x00017419U, {
    }},
    {"TH1", "gauss-h1.root", 7, 0x3F5EB8A3U, {
        {"TStreamerBase", "TNamed", "The basis for a named object (name, title)", 67, 0, "BASE", 0xDFB74A3CU, 1, "", "", 0},
        {"TStreamerBase", "TAttLine", "Line attributes", 0, 0, "BASE", 0x94074549U, 2, "", "", 0},
        {"TStreamerBase", "TAttFill", "Fill area attributes", 0, 0, "BASE", 0xFFD92A92U, 2, "", "", 0},
        {"TStreamerBase", "TAttMarker", "Marker attributes", 0, 0, "BASE", 0x291D8BECU, 2, "", "", 0},
        {"TStreamerBasicType", "fNcells", "number of bins(1D), cells (2D) +U/Overflows", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerObject", "fXaxis", "X axis descriptor", 61, 216, "TAxis", 0x00000000U, 0, "", "", 0},
        {"TStreamerObject", "fYaxis", "Y axis descriptor", 61, 216, "TAxis", 0x00000000U, 0, "", "", 0},
        {"TStreamerObject", "fZaxis", "Z axis descriptor", 61, 216, "TAxis", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBarOffset", "(1000*offset) for bar charts or legos", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBarWidth", "(1000*width) for bar charts or legos", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fEntries", "Number of entries", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumw", "Total Sum of weights", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumw2", "Total Sum of squares of weights", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwx", "Total Sum of weight*X", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwx2", "Total Sum of weight*X*X", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaximum", "Maximum value for plotting", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMinimum", "Minimum value for plotting", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fNormFactor", "Normalization factor", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectAny", "fContour", "Array to display contour levels", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectAny", "fSumw2", "Array of sum of squares of weights", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
        {"TStreamerString", "fOption", "histogram options", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fFunctions", "->Pointer to list of functions (fits and user)", 63, 8, "TList*", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBufferSize", "fBuffer size", 6, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicPointer", "fBuffer", "[fBufferSize] entry buffer", 48, 8, "double*", 0x00000000U, 0, "fBufferSize", "TH1", 7},
        {"TStreamerBasicType", "fBinStatErrOpt", "option for bin statistical errors", 3, 4, "TH1::EBinErrorOpt", 0x00000000U, 0, "", "", 0},
    }},
    {"TH1F", "gauss-h1.root", 2, 0xD91AC083U, {
        {"TStreamerBase", "TH1", "1-Dim histogram base class", 0, 0, "BASE", 0x3F5EB8A3U, 7, "", "", 0},
        {"TStreamerBase", "TArrayF", "Array of floats", 0, 0, "BASE", 0x5A0BF6F1U, 1, "", "", 0},
    }},
    {"TH1D", "gauss-h1.root", 2, 0xF03880DEU, {
        {"TStreamerBase", "TH1", "1-Dim histogram base class", 0, 0, "BASE", 0x3F5EB8A3U, 7, "", "", 0},
        {"TStreamerBase", "TArrayD", "Array of doubles", 0, 0, "BASE", 0x7139EF34U, 1, "", "", 0},
    }},
    // $ rootinspect --facts=info gauss-h2.root TH2 TH2D
    {"TH2", "gauss-h2.root", 4, 0x8B2D4DE4U, {
        {"TStreamerBase", "TH1", "1-Dim histogram base class", 0, 0, "BASE", 0x3F5EB8A3U, 7, "", "", 0},
        {"TStreamerBasicType", "fScalefactor", "Scale factor", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwy", "Total Sum of weight*Y", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwy2", "Total Sum of weight*Y*Y", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwxy", "Total Sum of weight*X*Y", 8, 8, "double", 0x00000000U, 0, "", "", 0},
    }},
    {"TH2D", "gauss-h2.root", 3, 0xC9D05875U, {
        {"TStreamerBase", "TH2", "2-Dim histogram base class", 0, 0, "BASE", 0x8B2D4DE4U, 4, "", "", 0},
        {"TStreamerBase", "TArrayD", "Array of doubles", 0, 0, "BASE", 0x7139EF34U, 1, "", "", 0},
    }},
    // $ rootinspect --facts=info tprofile.root TProfile TProfile2D
    {"TProfile", "tprofile.root", 7, 0x4BEDEE54U, {
        {"TStreamerBase", "TH1D", "1-Dim histograms (one double per channel)", 0, 0, "BASE", 0xF9B1569FU, 3, "", "", 0},
        {"TStreamerObjectAny", "fBinEntries", "number of entries per bin", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fErrorMode", "Option to compute errors", 3, 4, "EErrorType", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYmin", "Lower limit in Y (if set)", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYmax", "Upper limit in Y (if set)", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwy", "Total Sum of weight*Y", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwy2", "Total Sum of weight*Y*Y", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectAny", "fBinSumw2", "Array of sum of squares of weights per bin", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
    }},
    {"TProfile2D", "tprofile.root", 8, 0x36A142ACU, {
        {"TStreamerBase", "TH2D", "2-Dim histograms (one double per channel)", 0, 0, "BASE", 0x7FBA82F0U, 4, "", "", 0},
        {"TStreamerObjectAny", "fBinEntries", "number of entries per bin", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fErrorMode", "Option to compute errors", 3, 4, "EErrorType", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fZmin", "Lower limit in Z (if set)", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fZmax", "Upper limit in Z (if set)", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwz", "Total Sum of weight*Z", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTsumwz2", "Total Sum of weight*Z*Z", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectAny", "fBinSumw2", "Array of sum of squares of weights per bin", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
    }},
    };
    // Returned by reference, so callers pay for no copy and may keep pointers to entries. Base
    // rows find their entry within this list, with two groups of exceptions. TArrayF and TArrayD
    // have no entry at all, which a walk over the bases must tolerate. TProfile names TH1D version
    // 3 and TProfile2D names TH2D version 4, while the entries here are versions 2 and 3. A writer
    // that stores TH1D as version 2 would thus fail on the first row of TProfile unless
    // ExpectElement is called with checkBase set to false.
    return facts;
}

// $ rootinspect --facts=payload gauss-h1.root h1d h1f
const unsigned char k_h1d_payload[] = {
    0x40, 0x00, 0x02, 0xca, 0x00, 0x02, 0x40, 0x00, 0x02, 0x60, 0x00, 0x07, 0x40, 0x00, 0x00, 0x14,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x08, 0x03, 0x68, 0x31, 0x64,
    0x03, 0x68, 0x31, 0x64, 0x40, 0x00, 0x00, 0x08, 0x00, 0x02, 0x02, 0x5a, 0x00, 0x01, 0x00, 0x01,
    0x40, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, 0x00, 0x03, 0xe9, 0x40, 0x00, 0x00, 0x0a, 0x00, 0x02,
    0x00, 0x01, 0x00, 0x01, 0x3f, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x40, 0x00, 0x00, 0x6d,
    0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x00, 0x05, 0x78, 0x61, 0x78, 0x69, 0x73, 0x00, 0x40, 0x00, 0x00, 0x24, 0x00, 0x04, 0x00,
    0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x3b, 0xa3, 0xd7, 0x0a, 0x3d, 0x0f, 0x5c,
    0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00, 0x3d, 0x0f, 0x5c, 0x29, 0x00, 0x01, 0x00,
    0x2a, 0x00, 0x00, 0x00, 0x0a, 0xc0, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x10, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
    0x6d, 0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03,
    0x00, 0x00, 0x00, 0x05, 0x79, 0x61, 0x78, 0x69, 0x73, 0x00, 0x40, 0x00, 0x00, 0x24, 0x00, 0x04,
    0x00, 0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x3b, 0xa3, 0xd7, 0x0a, 0x3d, 0x0f,
    0x5c, 0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00, 0x3d, 0x0f, 0x5c, 0x29, 0x00, 0x01,
    0x00, 0x2a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0xf0,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00,
    0x00, 0x6d, 0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x05, 0x7a, 0x61, 0x78, 0x69, 0x73, 0x00, 0x40, 0x00, 0x00, 0x24, 0x00,
    0x04, 0x00, 0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x3b, 0xa3, 0xd7, 0x0a, 0x3d,
    0x0f, 0x5c, 0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00, 0x3d, 0x0f, 0x5c, 0x29, 0x00,
    0x01, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f,
    0xf0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x03, 0xe8, 0x40, 0xc3, 0x8a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xc5, 0x7f, 0x00, 0x00,
    0x00, 0x04, 0x64, 0x40, 0xc7, 0xa6, 0xff, 0xff, 0xff, 0xfa, 0x6e, 0x40, 0x73, 0x57, 0xd8, 0xee,
    0x84, 0x2b, 0xf7, 0x40, 0xf1, 0x67, 0x9e, 0x43, 0xd9, 0xf0, 0x5c, 0xc0, 0x91, 0x5c, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xc0, 0x91, 0x5c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x40, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x40, 0x1d, 0x0a, 0x3d, 0x70, 0xa3, 0xd7, 0x0b, 0x40, 0x53, 0xf7, 0x0a, 0x3d,
    0x70, 0xa3, 0xd4, 0x40, 0x82, 0xad, 0xeb, 0x85, 0x1e, 0xb8, 0x47, 0x40, 0x9d, 0x5c, 0x85, 0x1e,
    0xb8, 0x52, 0x8f, 0x40, 0xaa, 0xe7, 0x51, 0xeb, 0x85, 0x1f, 0x71, 0x40, 0xaa, 0xf3, 0x6b, 0x85,
    0x1e, 0xb9, 0x0b, 0x40, 0x9e, 0x22, 0xf5, 0xc2, 0x8f, 0x5c, 0xd3, 0x40, 0x82, 0x90, 0xe1, 0x47,
    0xae, 0x14, 0x6f, 0x40, 0x5b, 0xd4, 0x7a, 0xe1, 0x47, 0xae, 0x06, 0x40, 0x20, 0xf0, 0xa3, 0xd7,
    0x0a, 0x3d, 0x71, 0x40, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x11,
    0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x40, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x1a, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x40, 0x52,
    0x26, 0x66, 0x66, 0x66, 0x66, 0x67, 0x40, 0x80, 0xfb, 0x33, 0x33, 0x33, 0x33, 0x5f, 0x40, 0x9a,
    0xb1, 0x33, 0x33, 0x33, 0x32, 0x7c, 0x40, 0xa8, 0x75, 0x33, 0x33, 0x33, 0x31, 0xd5, 0x40, 0xa8,
    0x80, 0x33, 0x33, 0x33, 0x31, 0xd4, 0x40, 0x9b, 0x65, 0x99, 0x99, 0x99, 0x98, 0xd2, 0x40, 0x80,
    0xe0, 0xcc, 0xcc, 0xcc, 0xcc, 0xf8, 0x40, 0x59, 0x4c, 0xcc, 0xcc, 0xcc, 0xcc, 0xc3, 0x40, 0x1e,
    0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0x40, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// The same kind of data as k_h1d_payload, but for a histogram with float contents. It has 670
// bytes against 718: the 48 bytes fewer are the 12 cells, 10 bins and the two outside the range,
// at 4 bytes each instead of 8. No length is stored beside the array, so it has to be taken with
// sizeof, which works while the name still refers to the array and not to a pointer made from it.
// Being const at namespace scope, the array is private to each source file that includes the
// header, so there is no clash when linking.
const unsigned char k_h1f_payload[] = {
    0x40, 0x00, 0x02, 0x9a, 0x00, 0x02, 0x40, 0x00, 0x02, 0x60, 0x00, 0x07, 0x40, 0x00, 0x00, 0x14,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x08, 0x03, 0x68, 0x31, 0x66,
    0x03, 0x68, 0x31, 0x66, 0x40, 0x00, 0x00, 0x08, 0x00, 0x02, 0x02, 0x5a, 0x00, 0x01, 0x00, 0x01,
    0x40, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, 0x00, 0x03, 0xe9, 0x40, 0x00, 0x00, 0x0a, 0x00, 0x02,
    0x00, 0x01, 0x00, 0x01, 0x3f, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x40, 0x00, 0x00, 0x6d,
    0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x00, 0x05, 0x78, 0x61, 0x78, 0x69, 0x73, 0x00, 0x40, 0x00, 0x00, 0x24, 0x00, 0x04, 0x00,
    0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x3b, 0xa3, 0xd7, 0x0a, 0x3d, 0x0f, 0x5c,
    0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00, 0x3d, 0x0f, 0x5c, 0x29, 0x00, 0x01, 0x00,
    0x2a, 0x00, 0x00, 0x00, 0x0a, 0xc0, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x10, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00,
    0x6d, 0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03,
    0x00, 0x00, 0x00, 0x05, 0x79, 0x61, 0x78, 0x69, 0x73, 0x00, 0x40, 0x00, 0x00, 0x24, 0x00, 0x04,
    0x00, 0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x3b, 0xa3, 0xd7, 0x0a, 0x3d, 0x0f,
    0x5c, 0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00, 0x3d, 0x0f, 0x5c, 0x29, 0x00, 0x01,
    0x00, 0x2a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0xf0,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00,
    0x00, 0x6d, 0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x05, 0x7a, 0x61, 0x78, 0x69, 0x73, 0x00, 0x40, 0x00, 0x00, 0x24, 0x00,
    0x04, 0x00, 0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x3b, 0xa3, 0xd7, 0x0a, 0x3d,
    0x0f, 0x5c, 0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00, 0x3d, 0x0f, 0x5c, 0x29, 0x00,
    0x01, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f,
    0xf0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x03, 0xe8, 0x40, 0xc3, 0x8a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xc5, 0x7f, 0x00, 0x00,
    0x00, 0x04, 0x64, 0x40, 0xc7, 0xa6, 0xff, 0xff, 0xff, 0xfa, 0x6e, 0x40, 0x73, 0x57, 0xd8, 0xee,
    0x84, 0x2b, 0xf7, 0x40, 0xf1, 0x67, 0x9e, 0x43, 0xd9, 0xf0, 0x5c, 0xc0, 0x91, 0x5c, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xc0, 0x91, 0x5c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x40, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x40, 0x1d, 0x0a, 0x3d, 0x70, 0xa3, 0xd7, 0x0b, 0x40, 0x53, 0xf7, 0x0a, 0x3d,
    0x70, 0xa3, 0xd4, 0x40, 0x82, 0xad, 0xeb, 0x85, 0x1e, 0xb8, 0x47, 0x40, 0x9d, 0x5c, 0x85, 0x1e,
    0xb8, 0x52, 0x8f, 0x40, 0xaa, 0xe7, 0x51, 0xeb, 0x85, 0x1f, 0x71, 0x40, 0xaa, 0xf3, 0x6b, 0x85,
    0x1e, 0xb9, 0x0b, 0x40, 0x9e, 0x22, 0xf5, 0xc2, 0x8f, 0x5c, 0xd3, 0x40, 0x82, 0x90, 0xe1, 0x47,
    0xae, 0x14, 0x6f, 0x40, 0x5b, 0xd4, 0x7a, 0xe1, 0x47, 0xae, 0x06, 0x40, 0x20, 0xf0, 0xa3, 0xd7,
    0x0a, 0x3d, 0x71, 0x40, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x11,
    0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x40, 0x00,
    0x00, 0x00, 0x40, 0xd3, 0x33, 0x33, 0x42, 0x91, 0x33, 0x2d, 0x44, 0x07, 0xd9, 0xaf, 0x44, 0xd5,
    0x88, 0xd1, 0x45, 0x43, 0xaa, 0xa0, 0x45, 0x44, 0x02, 0xa2, 0x44, 0xdb, 0x2b, 0xfc, 0x44, 0x07,
    0x06, 0x7d, 0x42, 0xca, 0x66, 0x5b, 0x40, 0xf6, 0x66, 0x66, 0x40, 0x80, 0x00, 0x00,
};

// $ rootinspect --facts=payload gauss-h2.root h2d
const unsigned char k_h2d_payload[] = {
    0x40, 0x00, 0x03, 0xc0, 0x00, 0x03, 0x40, 0x00, 0x02, 0xee, 0x00, 0x04, 0x40, 0x00, 0x02, 0xc8,
    0x00, 0x07, 0x40, 0x00, 0x00, 0x14, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
    0x00, 0x08, 0x03, 0x68, 0x32, 0x64, 0x03, 0x68, 0x32, 0x64, 0x40, 0x00, 0x00, 0x08, 0x00, 0x02,
    0x02, 0x5a, 0x00, 0x01, 0x00, 0x01, 0x40, 0x00, 0x00, 0x06, 0x00, 0x02, 0x00, 0x00, 0x03, 0xe9,
    0x40, 0x00, 0x00, 0x0a, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x3f, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x19, 0x40, 0x00, 0x00, 0x6d, 0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x78, 0x61, 0x78, 0x69, 0x73, 0x00, 0x40,
    0x00, 0x00, 0x24, 0x00, 0x04, 0x00, 0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a, 0x3b,
    0xa3, 0xd7, 0x0a, 0x3d, 0x0f, 0x5c, 0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00, 0x3d,
    0x0f, 0x5c, 0x29, 0x00, 0x01, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x6d, 0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x79, 0x61, 0x78, 0x69, 0x73, 0x00,
    0x40, 0x00, 0x00, 0x24, 0x00, 0x04, 0x00, 0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00, 0x2a,
    0x3b, 0xa3, 0xd7, 0x0a, 0x3d, 0x0f, 0x5c, 0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00, 0x00,
    0x3d, 0x0f, 0x5c, 0x29, 0x00, 0x01, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x6d, 0x00, 0x0a, 0x40, 0x00, 0x00, 0x13, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x7a, 0x61, 0x78, 0x69, 0x73,
    0x00, 0x40, 0x00, 0x00, 0x24, 0x00, 0x04, 0x00, 0x00, 0x01, 0xfe, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x2a, 0x3b, 0xa3, 0xd7, 0x0a, 0x3d, 0x0f, 0x5c, 0x29, 0x3c, 0xf5, 0xc2, 0x8f, 0x3f, 0x80, 0x00,
    0x00, 0x3d, 0x0f, 0x5c, 0x29, 0x00, 0x01, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0xf0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xe8, 0x40, 0xc3, 0x8c, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0xc5, 0x2a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xf7, 0xc7, 0xc0, 0x00, 0x00, 0x00,
    0x00, 0xc0, 0x4f, 0x61, 0xd3, 0xce, 0x11, 0x3f, 0xc0, 0x40, 0xeb, 0x42, 0xcf, 0x66, 0x9e, 0xb0,
    0xf8, 0xc0, 0x91, 0x5c, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x91, 0x5c, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x19, 0x40, 0xc7, 0xf8, 0x80, 0x00, 0x00, 0x00, 0x00, 0x40, 0xc6, 0xde, 0x80, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x77, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x6b, 0x20, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0xc6, 0xb6, 0x80, 0x00, 0x00, 0x00, 0x00, 0x40, 0xc7, 0x96, 0x80, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x7f, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x78, 0x10, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x6c, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xc7, 0x17, 0x80, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x94, 0xec, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x7e, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x77, 0xb0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x6d, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x65, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x89, 0x60, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x73, 0xa0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x6b, 0xa0, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x64, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x5b, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0xc5, 0x70, 0x80, 0x00, 0x00, 0x00, 0x00, 0x40, 0xc4, 0x9f, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x5a, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x50, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0xc4, 0x07, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x11, 0x00, 0x05,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0xf0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x40, 0xc2, 0xec, 0xc9, 0x22, 0xea, 0x55, 0xe8, 0x40, 0xe5, 0xf3, 0x4f, 0xa7, 0xa9, 0x75, 0x48,
    0xc0, 0x67, 0x7c, 0xb8, 0x2c, 0xac, 0x21, 0xe0, 0x00, 0x00, 0x00, 0x19, 0x40, 0x95, 0x24, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x82, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x77, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x6b, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x71, 0xf0, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x95, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x7f, 0x50, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x78, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x6c, 0x80, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x70, 0xb0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x94, 0xec, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x7e, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x77, 0xb0, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x6d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x65, 0xc0, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x89, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x73, 0xa0, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x6b, 0xa0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x64, 0x80, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x5b, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x7d, 0x70, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x5a, 0x40, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x40, 0x50, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x63, 0x60, 0x00,
    0x00, 0x00, 0x00, 0x00,
};


// $ rootinspect --facts=hist gauss-h1.root h1d h1f
// h1d: 10 bins over [-4, 4]; entries 10004.
const double k_h1d_stats[5] = {0x1.38a0000000000p+13, 0x1.57f0000000464p+13, 0x1.7a6fffffffa6ep+13, 0x1.357d8ee842bf7p+8, 0x1.1679e43d9f05cp+16};
// Sums of squared weights, one per cell: index 0 is below the range, 1 to 10 are the bins and 11
// is above it. The notation is hexadecimal floating point, which names the stored bits exactly:
// 0x1.d0a3d70a3d70bp+2 is 7.26 as the file has it. Together the 12 values give 2 + 7.26 + 79.86 +
// ... + 8.47 + 8 = 12110, the third number of k_h1d_stats up to its last digits. The outside cells
// are part of that total; without them it would be 12100.
const double k_h1d_sumw2[12] = {0x1.0000000000000p+1, 0x1.d0a3d70a3d70bp+2, 0x1.3f70a3d70a3d4p+6, 0x1.2adeb851eb847p+9, 0x1.d5c851eb8528fp+10, 0x1.ae751eb851f71p+11, 0x1.af36b851eb90bp+11, 0x1.e22f5c28f5cd3p+10, 0x1.290e147ae146fp+9, 0x1.bd47ae147ae06p+6, 0x1.0f0a3d70a3d71p+3, 0x1.0000000000000p+3};
const double k_h1d_array[12] = {0x1.0000000000000p+1, 0x1.a666666666666p+2, 0x1.2266666666667p+6, 0x1.0fb333333335fp+9, 0x1.ab1333333327cp+10, 0x1.87533333331d5p+11, 0x1.88033333331d4p+11, 0x1.b6599999998d2p+10, 0x1.0e0ccccccccf8p+9, 0x1.94cccccccccc3p+6, 0x1.eccccccccccccp+2, 0x1.0000000000000p+2};
// h1f: 10 bins over [-4, 4]; entries 10004.
const double k_h1f_stats[5] = {0x1.38a0000000000p+13, 0x1.57f0000000464p+13, 0x1.7a6fffffffa6ep+13, 0x1.357d8ee842bf7p+8, 0x1.1679e43d9f05cp+16};
// Equal to k_h1d_sumw2 in every digit, and the five statistics agree as well. That follows from
// the layout: fSumw2 is a TArrayD inside TH1, which TH1F and TH1D share, and only the contents
// take the type of the derived class. The lists are nevertheless kept apart, each regenerated from
// its own histogram. A float histogram whose squares come back rounded to float has been streamed
// with the wrong element type: 7.26 would then read as about 7.2600002 instead of the value given
// here.
const double k_h1f_sumw2[12] = {0x1.0000000000000p+1, 0x1.d0a3d70a3d70bp+2, 0x1.3f70a3d70a3d4p+6, 0x1.2adeb851eb847p+9, 0x1.d5c851eb8528fp+10, 0x1.ae751eb851f71p+11, 0x1.af36b851eb90bp+11, 0x1.e22f5c28f5cd3p+10, 0x1.290e147ae146fp+9, 0x1.bd47ae147ae06p+6, 0x1.0f0a3d70a3d71p+3, 0x1.0000000000000p+3};
const double k_h1f_array[12] = {0x1.0000000000000p+1, 0x1.a666660000000p+2, 0x1.22665a0000000p+6, 0x1.0fb35e0000000p+9, 0x1.ab11a20000000p+10, 0x1.8755400000000p+11, 0x1.8805440000000p+11, 0x1.b657f80000000p+10, 0x1.0e0cfa0000000p+9, 0x1.94ccb60000000p+6, 0x1.eccccc0000000p+2, 0x1.0000000000000p+2};
// $ rootinspect --facts=hist gauss-h2.root h2d
// h2d: 3 bins over [0, 3] x 3 bins over [0, 3]; entries 10008.
const double k_h2d_stats[8] = {0x1.38c0000000000p+13, 0x1.52a0000000000p+13, 0x1.7c7c000000000p+16, -0x1.f61d3ce113fc0p+5, 0x1.b42cf669eb0f8p+15, 0x1.2ecc922ea55e8p+13, 0x1.5f34fa7a97548p+15, -0x1.77cb82cac21e0p+7};
// A 2-D histogram with 3 by 3 bins has (3 + 2) * (3 + 2) = 25 cells, because each axis gets a cell
// below and one above its range. ROOT numbers them with x running fastest: index = x + 5 * y, so
// index 12 is x bin 2, y bin 2. The sum is 97404, the third number of k_h2d_stats. In the nine
// inner cells the squares equal the contents, as they do for weights of 1; the eight cells where
// they differ, such as index 0 with 12273 against 1353, lie on the border.
const double k_h2d_sumw2[25] = {0x1.7f88000000000p+13, 0x1.6de8000000000p+13, 0x1.7000000000000p+8, 0x1.b200000000000p+7, 0x1.6b68000000000p+13, 0x1.7968000000000p+13, 0x1.f500000000000p+8, 0x1.8100000000000p+8, 0x1.c800000000000p+7, 0x1.7178000000000p+13, 0x1.4ec0000000000p+10, 0x1.e800000000000p+8, 0x1.7b00000000000p+8, 0x1.d000000000000p+7, 0x1.5c00000000000p+7, 0x1.9600000000000p+9, 0x1.3a00000000000p+8, 0x1.ba00000000000p+7, 0x1.4800000000000p+7, 0x1.b800000000000p+6, 0x1.5708000000000p+13, 0x1.49f0000000000p+13, 0x1.a400000000000p+6, 0x1.0800000000000p+6, 0x1.4078000000000p+13};
// Contents in the same numbering as k_h2d_sumw2: index 6 is the first inner cell with 501, index 7
// is x bin 2, y bin 1 with 385, and index 11 is x bin 1, y bin 2 with 488. Exchanging x and y
// would swap the last two, so the values also check the direction of the numbering. The total is
// 10836, the second number of k_h2d_stats, and the nine inner cells make up just 2912 of it. Code
// that left out the border cells would be far off and not merely slightly wrong.
const double k_h2d_array[25] = {0x1.5240000000000p+10, 0x1.2180000000000p+9, 0x1.7000000000000p+8, 0x1.b200000000000p+7, 0x1.1f00000000000p+8, 0x1.5540000000000p+10, 0x1.f500000000000p+8, 0x1.8100000000000p+8, 0x1.c800000000000p+7, 0x1.0b00000000000p+8, 0x1.4ec0000000000p+10, 0x1.e800000000000p+8, 0x1.7b00000000000p+8, 0x1.d000000000000p+7, 0x1.5c00000000000p+7, 0x1.9600000000000p+9, 0x1.3a00000000000p+8, 0x1.ba00000000000p+7, 0x1.4800000000000p+7, 0x1.b800000000000p+6, 0x1.d700000000000p+8, 0x1.0000000000000p+8, 0x1.a400000000000p+6, 0x1.0800000000000p+6, 0x1.3600000000000p+7};

// Tree classes as ROOT 6.08 wrote them (uproot-vectorVectorDouble.root), TLeafI as 6.06 wrote
// it (uproot-simple.root) and TLeafD as 6.22 did (uproot-empty.root; unchanged since).
// These three files come from the scikit-hep-testdata collection: Copyright (c) the
// Scikit-HEP administrators, BSD-3-clause licence (the terms quoted above, with the
// Scikit-HEP administrators in place of the go-hep authors).
inline const std::vector<InfoFact> &TreeInfos()
{
    // Ten classes from three files: eight from the first command, then TLeafI and TLeafD. The two
    // leaf classes share their shape, a TLeaf base followed by a minimum and a maximum, and differ
    // in the type of these two: code 3 with 4 bytes against code 8 with 8 bytes. TRefTable has the
    // one standard library member of the tables, fProcessGUIDs, whose TStreamerSTL row has code
    // 500 and the size 24 of a vector in memory. That size says nothing about the bytes in the
    // file, which depend on the strings held.
    static const std::vector<InfoFact> facts = {
    // $ rootinspect --facts=info uproot-vectorVectorDouble.root TTree TBranch TBranchElement TLeafElement TLeaf TBranchRef TRefTable TObjArray
    {"TTree", "uproot-vectorVectorDouble.root", 19, 0x58A396EBU, {
        {"TStreamerBase", "TNamed", "The basis for a named object (name, title)", 67, 0, "BASE", 0xDFB74A3CU, 1, "", "", 0},
        {"TStreamerBase", "TAttLine", "Line attributes", 0, 0, "BASE", 0x94074549U, 2, "", "", 0},
        {"TStreamerBase", "TAttFill", "Fill area attributes", 0, 0, "BASE", 0xFFD92A92U, 2, "", "", 0},
        {"TStreamerBase", "TAttMarker", "Marker attributes", 0, 0, "BASE", 0x291D8BECU, 2, "", "", 0},
        {"TStreamerBasicType", "fEntries", "Number of entries", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTotBytes", "Total number of bytes in all branches before compression", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fZipBytes", "Total number of bytes in all branches after compression", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fSavedBytes", "Number of autosaved bytes", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFlushedBytes", "Number of auto-flushed bytes", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fWeight", "Tree weight (see TTree::SetWeight)", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTimerInterval", "Timer interval in milliseconds", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fScanField", "Number of runs before prompting in Scan", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUpdate", "Update frequency for EntryLoop", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fDefaultEntryOffsetLen", "Initial Length of fEntryOffset table in the basket buffers", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fNClusterRange", "Number of Cluster range in addition to the one defined by 'AutoFlush'", 6, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaxEntries", "Maximum number of entries in case of circular buffers", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaxEntryLoop", "Maximum number of entries to process", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaxVirtualSize", "Maximum total size of buffers kept in memory", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAutoSave", "Autosave tree when fAutoSave entries written or -fAutoSave (compressed) bytes produced", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAutoFlush", "Auto-flush tree when fAutoFlush entries written or -fAutoFlush (compressed) bytes produced", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fEstimate", "Number of entries to estimate histogram limits", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicPointer", "fClusterRangeEnd", "[fNClusterRange] Last entry of a cluster range.", 56, 8, "Long64_t*", 0x00000000U, 0, "fNClusterRange", "TTree", 19},
        {"TStreamerBasicPointer", "fClusterSize", "[fNClusterRange] Number of entries in each cluster for a given range.", 56, 8, "Long64_t*", 0x00000000U, 0, "fNClusterRange", "TTree", 19},
        {"TStreamerObject", "fBranches", "List of Branches", 61, 64, "TObjArray", 0x00000000U, 0, "", "", 0},
        {"TStreamerObject", "fLeaves", "Direct pointers to individual branch leaves", 61, 64, "TObjArray", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fAliases", "List of aliases for expressions based on the tree branches.", 64, 8, "TList*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectAny", "fIndexValues", "Sorted index values", 62, 24, "TArrayD", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectAny", "fIndex", "Index of sorted values", 62, 24, "TArrayI", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fTreeIndex", "Pointer to the tree Index (if any)", 64, 8, "TVirtualIndex*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fFriends", "pointer to list of friend elements", 64, 8, "TList*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fUserInfo", "pointer to a list of user objects associated to this Tree", 64, 8, "TList*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fBranchRef", "Branch supporting the TRefTable (if any)", 64, 8, "TBranchRef*", 0x00000000U, 0, "", "", 0},
    }},
    {"TBranch", "uproot-vectorVectorDouble.root", 12, 0x59108CB8U, {
        {"TStreamerBase", "TNamed", "The basis for a named object (name, title)", 67, 0, "BASE", 0xDFB74A3CU, 1, "", "", 0},
        {"TStreamerBase", "TAttFill", "Fill area attributes", 0, 0, "BASE", 0xFFD92A92U, 2, "", "", 0},
        {"TStreamerBasicType", "fCompress", "Compression level and algorithm", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBasketSize", "Initial Size of  Basket Buffer", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fEntryOffsetLen", "Initial Length of fEntryOffset table in the basket buffers", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fWriteBasket", "Last basket number written", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fEntryNumber", "Current entry number (last one filled in this branch)", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fOffset", "Offset of this branch", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaxBaskets", "Maximum number of Baskets so far", 6, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fSplitLevel", "Branch split level", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fEntries", "Number of entries", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFirstEntry", "Number of the first entry in this branch", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTotBytes", "Total number of bytes in all leaves before compression", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fZipBytes", "Total number of bytes in all leaves after compression", 16, 8, "Long64_t", 0x00000000U, 0, "", "", 0},
        {"TStreamerObject", "fBranches", "-> List of Branches of this branch", 61, 64, "TObjArray", 0x00000000U, 0, "", "", 0},
        {"TStreamerObject", "fLeaves", "-> List of leaves of this branch", 61, 64, "TObjArray", 0x00000000U, 0, "", "", 0},
        {"TStreamerObject", "fBaskets", "-> List of baskets of this branch", 61, 64, "TObjArray", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicPointer", "fBasketBytes", "[fMaxBaskets] Length of baskets on file", 43, 4, "int*", 0x00000000U, 0, "fMaxBaskets", "TBranch", 12},
        {"TStreamerBasicPointer", "fBasketEntry", "[fMaxBaskets] Table of first entry in each basket", 56, 8, "Long64_t*", 0x00000000U, 0, "fMaxBaskets", "TBranch", 12},
        {"TStreamerBasicPointer", "fBasketSeek", "[fMaxBaskets] Addresses of baskets on file", 56, 8, "Long64_t*", 0x00000000U, 0, "fMaxBaskets", "TBranch", 12},
        {"TStreamerString", "fFileName", "Name of file where buffers are stored (\"\" if in same file as Tree header)", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
    }},
    {"TBranchElement", "uproot-vectorVectorDouble.root", 10, 0xE6037CAFU, {
        {"TStreamerBase", "TBranch", "Branch descriptor", 0, 0, "BASE", 0x59108CB8U, 12, "", "", 0},
        {"TStreamerString", "fClassName", "Class name of referenced object", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerString", "fParentName", "Name of parent class", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerString", "fClonesName", "Name of class in TClonesArray (if any)", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fCheckSum", "CheckSum of class", 13, 4, "unsigned int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fClassVersion", "Version number of class", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fID", "element serial number in fInfo", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fType", "branch type", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fStreamerType", "branch streamer type", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaximum", "Maximum entries for a TClonesArray or variable array", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fBranchCount", "pointer to primary branchcount branch", 64, 8, "TBranchElement*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fBranchCount2", "pointer to secondary branchcount branch", 64, 8, "TBranchElement*", 0x00000000U, 0, "", "", 0},
    }},
    {"TLeafElement", "uproot-vectorVectorDouble.root", 1, 0xA04F8893U, {
        {"TStreamerBase", "TLeaf", "Leaf: description of a Branch data type", 0, 0, "BASE", 0x6D1E8152U, 2, "", "", 0},
        {"TStreamerBasicType", "fID", "element serial number in fInfo", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fType", "leaf type", 3, 4, "int", 0x00000000U, 0, "", "", 0},
    }},
    {"TLeaf", "uproot-vectorVectorDouble.root", 2, 0x6D1E8152U, {
        {"TStreamerBase", "TNamed", "The basis for a named object (name, title)", 67, 0, "BASE", 0xDFB74A3CU, 1, "", "", 0},
        {"TStreamerBasicType", "fLen", "Number of fixed length elements", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLenType", "Number of bytes for this data type", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fOffset", "Offset in ClonesArray object (if one)", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fIsRange", "(=kTRUE if leaf has a range, kFALSE otherwise)", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fIsUnsigned", "(=kTRUE if unsigned, kFALSE otherwise)", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fLeafCount", "Pointer to Leaf count if variable length (we do not own the counter)", 64, 8, "TLeaf*", 0x00000000U, 0, "", "", 0},
    }},
    {"TBranchRef", "uproot-vectorVectorDouble.root", 1, 0x8A9BD841U, {
        {"TStreamerBase", "TBranch", "Branch descriptor", 0, 0, "BASE", 0x59108CB8U, 12, "", "", 0},
        {"TStreamerObjectPointer", "fRefTable", "pointer to the TRefTable", 64, 8, "TRefTable*", 0x00000000U, 0, "", "", 0},
    }},
    {"TRefTable", "uproot-vectorVectorDouble.root", 3, 0x8C895B85U, {
        {"TStreamerBase", "TObject", "Basic ROOT object", 66, 0, "BASE", 0x901BC02DU, 1, "", "", 0},
        {"TStreamerBasicType", "fSize", "dummy for backward compatibility", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fParents", "array of Parent objects  (eg TTree branch) holding the referenced objects", 64, 8, "TObjArray*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fOwner", "Object owning this TRefTable", 64, 8, "TObject*", 0x00000000U, 0, "", "", 0},
        {"TStreamerSTL", "fProcessGUIDs", "UUIDs of TProcessIDs used in fParentIDs", 500, 24, "vector<string>", 0x00000000U, 0, "", "", 0},
    }},
    {"TObjArray", "uproot-vectorVectorDouble.root", 3, 0xA99E6552U, {
        {"TStreamerBase", "TSeqCollection", "Sequenceable collection ABC", 0, 0, "BASE", 0xFC6C3BC6U, 0, "", "", 0},
        {"TStreamerBasicType", "fLowerBound", "Lower bound of the array", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLast", "Last element in array containing an object", 3, 4, "int", 0x00000000U, 0, "", "", 0},
    }},
    // $ rootinspect --facts=info uproot-simple.root TLeafI
    {"TLeafI", "uproot-simple.root", 1, 0x7E6AAE19U, {
        {"TStreamerBase", "TLeaf", "Leaf: description of a Branch data type", 0, 0, "BASE", 0x6D1E8152U, 2, "", "", 0},
        {"TStreamerBasicType", "fMinimum", "Minimum value if leaf range is specified", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaximum", "Maximum value if leaf range is specified", 3, 4, "int", 0x00000000U, 0, "", "", 0},
    }},
    // $ rootinspect --facts=info uproot-empty.root TLeafD
    {"TLeafD", "uproot-empty.root", 1, 0x118E8776U, {
        {"TStreamerBase", "TLeaf", "Leaf: description of a Branch data type", 0, 0, "BASE", 0x6D1E8152U, 2, "", "", 0},
        {"TStreamerBasicType", "fMinimum", "Minimum value if leaf range is specified", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fMaximum", "Maximum value if leaf range is specified", 8, 8, "double", 0x00000000U, 0, "", "", 0},
    }},
    };
    // These entries are not complete on their own. Bases such as TNamed, TAttLine, TAttFill,
    // TAttMarker, TObject and TSeqCollection are described in HistogramInfos, so resolving TTree
    // or TObjArray needs both lists. The checksums agree across them: TTree names TNamed with
    // 0xDFB74A3C, the value of the TNamed entry there. Within this list the links close as well:
    // TBranchElement and TBranchRef lead to TBranch with 0x59108CB8, and TLeafElement, TLeafI and
    // TLeafD lead to TLeaf with 0x6D1E8152, although the last two come from other files.
    return facts;
}

// Baskets written by ROOT 6.20 (scikit-hep-testdata, same licence): the uncompressed
// payloads of the first basket of branches "string" (tree "tree", 5 entries,
// uproot-stl_containers.root), "i4" and "f8" (tree "sample", buffer size 100,
// uproot-sample-6.20.04-zlib.root), with the header fields that follow the key.
struct BasketFact {
    // The names under which the basket is found: the branch it belongs to and the tree that holds
    // the branch. Both are also stored in the basket's key, so they influence its length, and a
    // writer must use the same names to arrive at the same keylen. Compared with "i4" in "sample",
    // "string" in "tree" is 4 characters longer in the first name and 2 shorter in the second, and
    // its key is 2 bytes longer: 73 against 71. "i4" and "f8" have names of equal length and thus
    // equal keys.
    const char *branch, *tree;
    // Header numbers of the basket. The position last counts from the start of the key, so the
    // data take last - keylen bytes: for i4 that is 99 - 71 = 28, or nevBuf 7 times 4 bytes, and
    // for f8 it is 95 - 71 = 24, or 3 times 8. With entries of fixed size nevBufSize is the size
    // of one entry; for the strings it is 1000 and no entry size. The limit of 100 explains the
    // small counts: another entry would take i4 from 99 to 103 and f8 from 95 to 103.
    int keylen, bufferSize, nevBufSize, nevBuf, last;
    // The bytes after the key, before compression. For i4 and f8 they are just the values, 28 and
    // 24 bytes, and end at the position last. For the strings there are 52 bytes, while last -
    // keylen = 97 - 73 = 24. The remaining 28 are the table of entry positions that ROOT appends
    // when entries vary in length: a count and nevBuf + 1 = 6 positions, seven words of 4 bytes. A
    // comparison that stopped at last would leave this table unchecked.
    std::vector<unsigned char> payload;
};
// Gives three baskets, chosen to cover two kinds of entry: strings of varying length, which need a
// table of positions, and numbers of fixed size in 4 and 8 bytes, which do not. Look an entry up
// by branch and tree rather than by index, so that a basket added later does not shift the others.
// A test that wants to reproduce one has to fill nevBuf entries into a branch with the given
// bufferSize, since that size determines where the first basket ends in the two numeric cases.
inline const std::vector<BasketFact> &Baskets()
{
    // Each row has the two names, five integers in the order keylen, bufferSize, nevBufSize,
    // nevBuf, last, and the bytes. As the integers share one type, two of them exchanged by
    // mistake would still compile. A quick check for a new row of fixed-size entries is keylen +
    // nevBuf * nevBufSize = last: 71 + 7 * 4 = 99 for i4 and 71 + 3 * 8 = 95 for f8. For entries
    // of varying length it does not hold, as 73 + 5 * 1000 shows for the strings.
    static const std::vector<BasketFact> facts = {
        // $ rootinspect --facts=basket uproot-stl_containers.root string
        {"string", "tree", 73, 32000, 1000, 5, 97,
         {0x03, 0x6f, 0x6e, 0x65, 0x03, 0x74, 0x77, 0x6f, 0x05, 0x74, 0x68, 0x72, 0x65, 0x65, 0x04,
          0x66, 0x6f, 0x75, 0x72, 0x04, 0x66, 0x69, 0x76, 0x65, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
          0x00, 0x49, 0x00, 0x00, 0x00, 0x4d, 0x00, 0x00, 0x00, 0x51, 0x00, 0x00, 0x00, 0x57, 0x00,
          0x00, 0x00, 0x5c, 0x00, 0x00, 0x00, 0x00}},
        // $ rootinspect --facts=basket uproot-sample-6.20.04-zlib.root i4 f8
        {"i4", "sample", 71, 100, 4, 7, 99,
         {0xff, 0xff, 0xff, 0xf1, 0xff, 0xff, 0xff, 0xf2, 0xff, 0xff, 0xff, 0xf3, 0xff, 0xff, 0xff,
          0xf4, 0xff, 0xff, 0xff, 0xf5, 0xff, 0xff, 0xff, 0xf6, 0xff, 0xff, 0xff, 0xf7}},
        {"f8", "sample", 71, 100, 8, 3, 95,
         {0xc0, 0x2d, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcd, 0xc0, 0x2b, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc,
          0xcd, 0xc0, 0x29, 0xcc, 0xcc, 0xcc, 0xcc, 0xcc, 0xcd}},
    };
    // The payload vectors belong to the static list, so the bytes may be used in place for as long
    // as the program runs. They are what a basket holds after it has been unpacked: the sizes of
    // 52, 28 and 24 bytes are uncompressed sizes, and the compressed form in a file may differ
    // between compression libraries although the content is the same. Unpack what was read back
    // before comparing it with these bytes.
    return facts;
}

// The pad classes of a canvas, as ROOT 6.28 wrote them (the versions rootlite writes).
inline const std::vector<InfoFact> &PadInfos()
{
    // Five classes from one file. TPad has its own fName and fTitle, since it reaches TObject
    // through TVirtualPad and not through TNamed; a name is thus found near the end of its list
    // and not in a base. Two members, fXUpNDC and fYUpNDC, have an empty title, which is the
    // recorded value and must be compared like the others. Watch the integer widths: the border
    // mode is a short in TPad but an int in TAttPad, where the border size next to it is a short.
    static const std::vector<InfoFact> facts = {
    // $ rootinspect --facts=info tcanvas.root TPad TVirtualPad TAttPad TAttBBox2D TAttCanvas
    {"TPad", "tcanvas.root", 13, 0x136AA1A2U, {
        {"TStreamerBase", "TVirtualPad", "Abstract base class for Pads and Canvases", 0, 0, "BASE", 0x28ECE7B9U, 3, "", "", 0},
        {"TStreamerBase", "TAttBBox2D", "2D bounding box attributes", 0, 0, "BASE", 0x002549FCU, 0, "", "", 0},
        {"TStreamerBasicType", "fX1", "X of lower X coordinate", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fY1", "Y of lower Y coordinate", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fX2", "X of upper X coordinate", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fY2", "Y of upper Y coordinate", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXtoAbsPixelk", "Conversion coefficient for X World to absolute pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXtoPixelk", "Conversion coefficient for X World to pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXtoPixel", "xpixel = fXtoPixelk + fXtoPixel*xworld", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYtoAbsPixelk", "Conversion coefficient for Y World to absolute pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYtoPixelk", "Conversion coefficient for Y World to pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYtoPixel", "ypixel = fYtoPixelk + fYtoPixel*yworld", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUtoAbsPixelk", "Conversion coefficient for U NDC to absolute pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUtoPixelk", "Conversion coefficient for U NDC to pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUtoPixel", "xpixel = fUtoPixelk + fUtoPixel*undc", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fVtoAbsPixelk", "Conversion coefficient for V NDC to absolute pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fVtoPixelk", "Conversion coefficient for V NDC to pixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fVtoPixel", "ypixel = fVtoPixelk + fVtoPixel*vndc", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAbsPixeltoXk", "Conversion coefficient for absolute pixel to X World", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fPixeltoXk", "Conversion coefficient for pixel to X World", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fPixeltoX", "xworld = fPixeltoXk + fPixeltoX*xpixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAbsPixeltoYk", "Conversion coefficient for absolute pixel to Y World", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fPixeltoYk", "Conversion coefficient for pixel to Y World", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fPixeltoY", "yworld = fPixeltoYk + fPixeltoY*ypixel", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXlowNDC", "X bottom left corner of pad in NDC [0,1]", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYlowNDC", "Y bottom left corner of pad in NDC [0,1]", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXUpNDC", "", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYUpNDC", "", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fWNDC", "Width of pad along X in Normalized Coordinates (NDC)", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fHNDC", "Height of pad along Y in Normalized Coordinates (NDC)", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAbsXlowNDC", "Absolute X top left corner of pad in NDC [0,1]", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAbsYlowNDC", "Absolute Y top left corner of pad in NDC [0,1]", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAbsWNDC", "Absolute Width of pad along X in NDC", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAbsHNDC", "Absolute Height of pad along Y in NDC", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUxmin", "Minimum value on the X axis", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUymin", "Minimum value on the Y axis", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUxmax", "Maximum value on the X axis", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fUymax", "Maximum value on the Y axis", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTheta", "theta angle to view as lego/surface", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fPhi", "phi angle   to view as lego/surface", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAspectRatio", "ratio of w/h in case of fixed ratio", 8, 8, "double", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fNumber", "pad number identifier", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTickx", "Set to 1 if tick marks along X", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTicky", "Set to 1 if tick marks along Y", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLogx", "(=0 if X linear scale, =1 if log scale)", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLogy", "(=0 if Y linear scale, =1 if log scale)", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fLogz", "(=0 if Z linear scale, =1 if log scale)", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fPadPaint", "Set to 1 while painting the pad", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fCrosshair", "Crosshair type (0 if no crosshair requested)", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fCrosshairPos", "Position of crosshair", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBorderSize", "pad bordersize in pixels", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBorderMode", "Bordermode (-1=down, 0 = no border, 1=up)", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fModified", "Set to true when pad is modified", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fGridx", "Set to true if grid along X", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fGridy", "Set to true if grid along Y", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAbsCoord", "Use absolute coordinates", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fEditable", "True if canvas is editable", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFixedAspectRatio", "True if fixed aspect ratio", 18, 1, "bool", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fPrimitives", "->List of primitives (subpads)", 63, 8, "TList*", 0x00000000U, 0, "", "", 0},
        {"TStreamerObjectPointer", "fExecs", "List of commands to be executed when a pad event occurs", 64, 8, "TList*", 0x00000000U, 0, "", "", 0},
        {"TStreamerString", "fName", "Pad name", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerString", "fTitle", "Pad title", 65, 24, "TString", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fNumPaletteColor", "Number of objects with an automatic color", 3, 4, "int", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fNextPaletteColor", "Next automatic color", 3, 4, "int", 0x00000000U, 0, "", "", 0},
    }},
    {"TVirtualPad", "tcanvas.root", 3, 0x28ECE7B9U, {
        {"TStreamerBase", "TObject", "Basic ROOT object", 66, 0, "BASE", 0x901BC02DU, 1, "", "", 0},
        {"TStreamerBase", "TAttLine", "Line attributes", 0, 0, "BASE", 0x94074549U, 2, "", "", 0},
        {"TStreamerBase", "TAttFill", "Fill area attributes", 0, 0, "BASE", 0xFFD92A92U, 2, "", "", 0},
        {"TStreamerBase", "TAttPad", "Pad attributes", 0, 0, "BASE", 0xA715F011U, 4, "", "", 0},
        {"TStreamerBase", "TQObject", "Base class for object communication mechanism", 0, 0, "BASE", 0x00042E9CU, 1, "", "", 0},
    }},
    {"TAttPad", "tcanvas.root", 4, 0xA715F011U, {
        {"TStreamerBasicType", "fLeftMargin", "LeftMargin", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fRightMargin", "RightMargin", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fBottomMargin", "BottomMargin", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTopMargin", "TopMargin", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXfile", "X position where to draw the file name", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYfile", "Y position where to draw the file name", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAfile", "Alignment for the file name", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXstat", "X position where to draw the statistics", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYstat", "Y position where to draw the statistics", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAstat", "Alignment for the statistics", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFrameFillColor", "Pad frame fill color", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFrameLineColor", "Pad frame line color", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFrameFillStyle", "Pad frame fill style", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFrameLineStyle", "Pad frame line style", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFrameLineWidth", "Pad frame line width", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFrameBorderSize", "Pad frame border size", 2, 2, "short", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fFrameBorderMode", "Pad frame border mode", 3, 4, "int", 0x00000000U, 0, "", "", 0},
    }},
    {"TAttBBox2D", "tcanvas.root", 0, 0x002549FCU, {
    }},
    {"TAttCanvas", "tcanvas.root", 1, 0xF676633FU, {
        {"TStreamerBasicType", "fXBetween", "X distance between pads", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYBetween", "Y distance between pads", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fTitleFromTop", "Y distance of Global Title from top", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fXdate", "X position where to draw the date", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fYdate", "X position where to draw the date", 5, 4, "float", 0x00000000U, 0, "", "", 0},
        {"TStreamerBasicType", "fAdate", "Alignment for the date", 5, 4, "float", 0x00000000U, 0, "", "", 0},
    }},
    };
    // TVirtualPad leads to TObject, TAttLine and TAttFill, whose entries are in HistogramInfos
    // with the same versions and checksums, although those came from an older ROOT. TAttPad and
    // TAttBBox2D are described here, and TQObject, also a base, has no entry in any of the three
    // lists, so a walk over the bases must accept a name it cannot resolve. TAttCanvas is not
    // named as a base by any entry here: it stands by itself and has to be checked directly.
    return facts;
}

} // namespace reference


#endif
