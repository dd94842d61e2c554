/*
 * Prints selected parts of a parsed ROOT file as C++ source text. PrintFacts goes through the
 * requested names in order and branches on the kind: class layouts come from a list parsed once
 * before the loop, baskets and the StreamerInfo record have helpers that search the file
 * themselves, and raw payloads and histograms share a key lookup and decompression. Histogram
 * bytes are decoded completely into HistValues before printing starts, so one that fails to decode
 * leaves no partial text. A failure ends the run, but text already printed for earlier names stays
 * in the output.
 */
#include "Facts.h"

#include <cctype>
#include <cstring>
#include <zlib.h>

namespace rootread {

namespace {

// Puts a backslash before a quote or backslash, so that a"b comes out as "a\"b" with its outer
// quotes.
std::string quoted(const std::string &s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

// A key name as part of a C++ identifier ("h1d-var" -> "h1d_var").
std::string ident(const std::string &s) {
    std::string id;
    // The cast matters for bytes above 127: where char is signed they would reach isalnum as
    // negative values, which it does not accept.
    for (char c : s)
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

// Drops the directory so that the printed text is the same wherever the input file lies;
// "ref/a.root" gives "a.root", and a path without a slash is returned whole.
std::string baseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void printInfo(std::FILE *out, const StreamerInfo &si, const std::string &file) {
    std::fprintf(out, "    {%s, %s, %d, 0x%08XU, {\n", quoted(si.name).c_str(),
                 quoted(baseName(file)).c_str(), si.version, si.checksum);
    for (const Element &e : si.elements) {
        // A base element keeps its class's checksum where an array keeps its second dimension.
        const bool base = e.cls == "TStreamerBase";
        // Elements that are not bases get 0 for both the checksum and the base version. The
        // checksum was read as a signed integer, so the cast restores its bit pattern: -1 prints
        // as 0xFFFFFFFFU.
        std::fprintf(out, "        {%s, %s, %s, %d, %d, %s, 0x%08XU, %d, %s, %s, %d},\n",
                     quoted(e.cls).c_str(), quoted(e.name).c_str(), quoted(e.title).c_str(),
                     e.type, e.size, quoted(e.typeName).c_str(),
                     base ? static_cast<unsigned>(e.maxIndex[1]) : 0u, base ? e.baseVersion : 0,
                     quoted(e.countName).c_str(), quoted(e.countClass).c_str(), e.countVersion);
    }
    std::fprintf(out, "    }},\n");
}

// Writes sixteen bytes to a row; a payload of 20 bytes gives one row of 16 and one of 4.
void printPayload(std::FILE *out, const std::string &key, const std::vector<uint8_t> &p) {
    std::fprintf(out, "const unsigned char k_%s_payload[] = {\n", ident(key).c_str());
    for (size_t i = 0; i < p.size(); i += 16) {
        std::fprintf(out, "   ");
        for (size_t j = i; j < p.size() && j < i + 16; ++j)
            std::fprintf(out, " 0x%02x,", p[j]);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "};\n");
}

// Thirteen hexadecimal digits cover the 52 fraction bits of a double, so the compiled constant
// equals the value read, without decimal rounding. 1.0 prints as 0x1.0000000000000p+0.
void printDoubles(std::FILE *out, const std::string &name, const std::vector<double> &v) {
    std::fprintf(out, "const double %s[%zu] = {", name.c_str(), v.size());
    for (size_t i = 0; i < v.size(); ++i)
        std::fprintf(out, "%s%.13a", i ? ", " : "", v[i]);
    std::fprintf(out, "};\n");
}

// What a histogram's payload holds beyond its attributes.
struct HistValues {
    // Tells how many entries of nbins, low and high are filled; with one dimension the second
    // entries stay 0.
    int dims = 1;
    int nbins[2] = {0, 0};
    double low[2] = {0, 0}, high[2] = {0, 0};
    std::vector<double> stats; // fEntries, then the sums TH1::GetStats returns
    // Both keep the order of the payload. ROOT counts underflow and overflow as cells, so a
    // one-dimensional histogram of 10 bins has 12 of them.
    std::vector<double> sumw2, cells;
};

// A byte count and version; returns where the object ends.
size_t versioned(Cursor &c) {
    // Bit 30 marks the word as a byte count and is cleared to get the length. The count starts
    // after its own four bytes but includes the version, so the end is computed between the two
    // reads: 0x40000012 at offset 0 means 18 bytes and an end at 22.
    const uint32_t count = c.u32() & ~0x40000000u;
    const size_t end = c.pos + count;
    c.i16();
    return end;
}

// Sets the position without a bounds check; an end beyond the buffer makes the next read fail
// instead.
void skipVersioned(Cursor &c) {
    const size_t end = versioned(c);
    c.pos = end;
}

// Testing the cursor in the loop stops a damaged, huge count at the first read past the end. A
// negative count gives an empty vector.
std::vector<double> arrayD(Cursor &c) {
    const int32_t n = c.i32();
    std::vector<double> v;
    for (int32_t i = 0; i < n && !c.fail; ++i)
        v.push_back(c.f64());
    return v;
}

// Members in streamer order of TH1 (v7), TAxis (v10) and TH2 (v4); the rest is skipped by
// its byte count.
bool decodeHist(const std::vector<uint8_t> &p, const std::string &cls, HistValues &h,
                std::string &err) {
    const bool twoD = cls == "TH2D" || cls == "TH2F";
    if (!twoD && cls != "TH1D" && cls != "TH1F") {
        err = "histogram facts are for TH1D, TH1F, TH2D and TH2F, not " + cls;
        return false;
    }
    h.dims = twoD ? 2 : 1;
    Cursor c(p.data(), p.size());
    // The headers are nested from the derived class inwards: TH2D, TH2, TH1 for two dimensions and
    // TH1D, TH1 for one. The ends of the inner ones are kept so that their unread members can be
    // jumped over later.
    versioned(c);
    const size_t th2End = twoD ? versioned(c) : 0;
    const size_t th1End = versioned(c);
    for (int i = 0; i < 4; ++i) // TNamed, TAttLine, TAttFill, TAttMarker
        skipVersioned(c);
    c.i32(); // fNcells
    // The stream holds three axes whatever the dimension, so all of them must be passed to reach
    // the members behind them, although just the first h.dims are stored.
    for (int axis = 0; axis < 3; ++axis) {
        const size_t end = versioned(c);
        skipVersioned(c); // TNamed
        skipVersioned(c); // TAttAxis
        const int32_t n = c.i32();
        const double lo = c.f64(), hi = c.f64();
        if (axis < h.dims) {
            h.nbins[axis] = n;
            h.low[axis] = lo;
            h.high[axis] = hi;
        }
        // Jumps over what follows the limits in the axis, such as variable bin edges, whose length
        // differs between files.
        c.pos = end;
    }
    c.i16(); // fBarOffset
    c.i16(); // fBarWidth
    // The entries and four sums along x; two dimensions add three more below, giving 5 or 8 values
    // in all.
    for (int i = 0; i < 5; ++i)
        h.stats.push_back(c.f64());
    c.skip(3 * 8); // fMaximum, fMinimum, fNormFactor
    arrayD(c);     // fContour
    h.sumw2 = arrayD(c);
    // Passes the remaining TH1 members, so that the next read is at the TH2 part or, with one
    // dimension, at the cell array.
    c.pos = th1End;
    if (twoD) {
        c.f64(); // fScalefactor
        for (int i = 0; i < 3; ++i)
            h.stats.push_back(c.f64());
        c.pos = th2End;
    }
    // The last letter of the class name gives the width of a stored cell: four bytes for F, eight
    // for D. Floats are widened, which loses nothing.
    const bool isFloat = cls.back() == 'F';
    const int32_t n = c.i32();
    for (int32_t i = 0; i < n && !c.fail; ++i)
        h.cells.push_back(isFloat ? static_cast<double>(c.f32()) : c.f64());
    // Ending exactly at the last byte is the check that the assumed member layout fits; a
    // different class version would normally leave the cursor elsewhere.
    if (c.fail || c.pos != p.size()) {
        err = "the " + cls + " payload does not decode to its end";
        return false;
    }
    return true;
}

// Needs values from a successful decodeHist, since it reads stats[0]. The key h1d-var gives the
// arrays k_h1d_var_stats, k_h1d_var_sumw2 and k_h1d_var_array.
void printHist(std::FILE *out, const std::string &key, const HistValues &h) {
    std::fprintf(out, "// %s: %d bins over [%g, %g]", key.c_str(), h.nbins[0], h.low[0],
                 h.high[0]);
    if (h.dims == 2) std::fprintf(out, " x %d bins over [%g, %g]", h.nbins[1], h.low[1], h.high[1]);
    std::fprintf(out, "; entries %g.\n", h.stats[0]);
    const std::string k = "k_" + ident(key);
    printDoubles(out, k + "_stats", h.stats);
    printDoubles(out, k + "_sumw2", h.sumw2);
    printDoubles(out, k + "_array", h.cells);
}

// The first basket of the branch, with the header fields that follow its key.
bool printBasket(std::FILE *out, const File &f, const std::string &branch, std::string &err) {
    std::vector<Key> records;
    if (!f.Records(records, err)) return false;
    for (const Key &k : records) {
        if (k.className != "TBasket" || k.name != branch) continue;
        // Starts after the parsed key fields, not at keylen: a basket's own fields lie between the
        // two and are counted in keylen.
        Cursor c(f.Data(), f.Size(), static_cast<size_t>(k.at + k.headerLen));
        c.i16(); // the basket's version
        const int32_t bufferSize = c.i32(), nevBufSize = c.i32(), nevBuf = c.i32(),
                      last = c.i32();
        std::vector<uint8_t> p;
        if (c.fail || !f.Payload(k, p, err)) return false;
        std::fprintf(out, "        {%s, %s, %d, %d, %d, %d, %d,\n", quoted(branch).c_str(),
                     quoted(k.title).c_str(), k.keylen, bufferSize, nevBufSize, nevBuf, last);
        // The first row opens the inner brace and later rows start by ending the previous one with
        // a comma, so no comma trails the last byte.
        for (size_t i = 0; i < p.size(); i += 15) {
            std::fprintf(out, i ? ",\n          " : "         {");
            for (size_t j = i; j < p.size() && j < i + 15; ++j)
                std::fprintf(out, "%s0x%02x", j > i ? ", " : "", p[j]);
        }
        // With an empty payload the loop has not opened the inner brace, so it is opened here to
        // match the two closed.
        std::fprintf(out, "%s}},\n", p.empty() ? "         {" : "");
        return true;
    }
    err = "no basket of branch " + branch;
    return false;
}

// The StreamerInfo record: its uncompressed length, the CRC-32 of its payload, its read
// rules and its classes in the order listed.
bool printRecord(std::FILE *out, const File &f, const std::string &file, const std::string &name,
                 std::string &err) {
    if (name != "StreamerInfo") {
        err = "no fact of record " + name + " (only StreamerInfo)";
        return false;
    }
    Key k;
    std::vector<uint8_t> p;
    std::vector<StreamerInfo> infos;
    std::vector<std::string> rules;
    if (!f.ReadKey(f.GetHeader().seekInfo, k, err) || !f.Payload(k, p, err) ||
        !f.StreamerInfos(infos, rules, err))
        return false;
    // Taken over the uncompressed bytes, so the value does not depend on how the record was
    // compressed.
    const uLong crc = crc32(0L, p.data(), static_cast<uInt>(p.size()));
    std::fprintf(out, "    {%s, %zu, 0x%08lXU, %zu, {", quoted(baseName(file)).c_str(), p.size(),
                 static_cast<unsigned long>(crc), rules.size());
    // Six names go on a row: index 0 starts a row without a comma, index 6 starts one after a
    // comma, and 1 to 5 follow on the same row.
    for (size_t i = 0; i < infos.size(); ++i)
        std::fprintf(out, "%s%s", i % 6 ? ", " : (i ? ",\n        " : "\n        "),
                     quoted(infos[i].name).c_str());
    std::fprintf(out, "}},\n");
    return true;
}

} // namespace

bool ParseFactKind(const std::string &s, FactKind &kind) {
    static const struct {
        const char *name;
        FactKind kind;
    } kinds[] = {{"info", FactKind::Info},
                 {"payload", FactKind::Payload},
                 {"hist", FactKind::Hist},
                 {"basket", FactKind::Basket},
                 {"record", FactKind::Record}};
    // The match is exact and case-sensitive, and kind keeps its old value when nothing matches.
    for (const auto &k : kinds)
        if (s == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

bool PrintFacts(std::FILE *out, const File &f, const std::string &fileName, FactKind kind,
                const std::vector<std::string> &names, std::string &err) {
    std::vector<StreamerInfo> infos;
    std::vector<std::string> rules;
    if (kind == FactKind::Info && !f.StreamerInfos(infos, rules, err)) return false;
    bool first = true;
    for (const std::string &name : names) {
        if (kind == FactKind::Basket) {
            if (!printBasket(out, f, name, err)) return false;
            continue;
        }
        if (kind == FactKind::Record) {
            if (!printRecord(out, f, fileName, name, err)) return false;
            continue;
        }
        if (kind == FactKind::Info) {
            // The search runs to the end of the list, so of several entries with the same class
            // name the last one is printed.
            const StreamerInfo *found = nullptr;
            for (const StreamerInfo &si : infos)
                if (si.name == name) found = &si;
            if (!found) {
                err = "no StreamerInfo for class " + name;
                return false;
            }
            printInfo(out, *found, fileName);
            continue;
        }
        const Key *k = f.FindKey(name);
        std::vector<uint8_t> p;
        if (!k) {
            err = "no key " + name;
            return false;
        }
        if (!f.Payload(*k, p, err)) return false;
        if (kind == FactKind::Payload) {
            if (!first) std::fprintf(out, "\n");
            printPayload(out, name, p);
        } else {
            HistValues h;
            if (!decodeHist(p, k->className, h, err)) return false;
            printHist(out, name, h);
        }
        // Reached by payloads and histograms alone; it makes the blank line come between payload
        // arrays and not before the first.
        first = false;
    }
    return true;
}

} // namespace rootread
