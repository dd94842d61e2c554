#ifndef QUINDLE_TESTS_INFORECORDFACTS_H
#define QUINDLE_TESTS_INFORECORDFACTS_H

// The StreamerInfo records of files written by real ROOT (copies in reference/, see its
// README for provenance and licence): the length of the uncompressed payload, its CRC-32,
// the number of read rules and the classes in the order ROOT listed them. Each group is the
// output of the rootinspect command written above it, run in reference/; the test
// rootlite_reference_record_facts checks that every group still regenerates to the same text.

#include <vector>

namespace reference {

struct RecordFact {
    const char *file;
    unsigned long length;
    unsigned crc32;
    unsigned long rules;
    std::vector<const char *> classes;
};

inline const std::vector<RecordFact> &StreamerInfoRecords()
{
    static const std::vector<RecordFact> facts = {
    // $ rootinspect --facts=record gauss-h1.root StreamerInfo
    {"gauss-h1.root", 9468, 0xD4BAA4FCU, 0, {
        "TH1D", "TH1", "TNamed", "TObject", "TAttLine", "TAttFill",
        "TAttMarker", "TAxis", "TAttAxis", "THashList", "TList", "TSeqCollection",
        "TCollection", "TString", "TH1F"}},
    // $ rootinspect --facts=record uproot-histograms.root StreamerInfo
    {"uproot-histograms.root", 9172, 0x6ED17CD5U, 0, {
        "TH1F", "TH1", "TNamed", "TObject", "TAttLine", "TAttFill",
        "TAttMarker", "TAxis", "TAttAxis", "THashList", "TList", "TSeqCollection",
        "TCollection", "TString"}},
    // $ rootinspect --facts=record tprofile.root StreamerInfo
    {"tprofile.root", 12680, 0x7D0E10E5U, 2, {
        "TProfile", "TH1D", "TH1", "TNamed", "TObject", "TAttLine",
        "TAttFill", "TAttMarker", "TAxis", "TAttAxis", "THashList", "TList",
        "TSeqCollection", "TCollection", "TString", "TProfile2D", "TH2D", "TH2"}},
    // $ rootinspect --facts=record uproot-vectorVectorDouble.root StreamerInfo
    {"uproot-vectorVectorDouble.root", 15235, 0xAB76E22AU, 2, {
        "vector<vector<double> >", "TTree", "TNamed", "TObject", "TAttLine", "TAttFill",
        "TAttMarker", "TBranchElement", "TBranch", "TLeafElement", "TLeaf", "TList",
        "TSeqCollection", "TCollection", "TString", "TBranchRef", "TRefTable", "TObjArray"}},
    // $ rootinspect --facts=record gauss-h2.root StreamerInfo
    {"gauss-h2.root", 10095, 0xC1EE90C4U, 0, {
        "TH1", "TNamed", "TObject", "TAttLine", "TAttFill", "TAttMarker",
        "TAxis", "TAttAxis", "THashList", "TList", "TSeqCollection", "TCollection",
        "TString", "TH2F", "TH2", "TH2D"}},
    };
    return facts;
}

} // namespace reference

#endif
