#include "io/InfoOrder.h"

#include "TClass.h"
#include "io/ClassDesc.h"

#include <algorithm>
#include <cstring>

namespace rootlite {

namespace {

// Classes that ROOT's dictionaries know as abstract: their info is never made for a null
// pointer, and a walk passes them unless it was made already.
bool isAbstract(const TClass *cl) {
    static const char *const names[] = {"TCollection", "TSeqCollection", "TVirtualIndex",
                                        "TVirtualPad", "TAttBBox2D",     "TArray"};
    for (const char *n : names)
        if (std::strcmp(cl->GetName(), n) == 0) return true;
    return false;
}

} // namespace

void InfoOrder::Apply(const WBuffer &payload) {
    for (const auto &step : payload.InfoSteps()) {
        const TClass *cl = step.second;
        switch (step.first) {
        case WBuffer::InfoStep::Streamed:
            make(cl);
            fRecorded.insert(cl);
            break;
        case WBuffer::InfoStep::NullPointer:
            if (isAbstract(cl)) break;
            make(cl);
            force(cl);
            break;
        case WBuffer::InfoStep::Forced:
            make(cl);
            force(cl);
            break;
        }
    }
}

// The info is numbered before its bases are made (they are made while it is built).
void InfoOrder::make(const TClass *cl) {
    if (!cl || fNumber.count(cl)) return;
    fNumber.emplace(cl, fNumber.size());
    for (const Element &e : cl->Desc().elements)
        if (e.kind == Kind::Base && e.cls) make(e.cls());
}

void InfoOrder::force(const TClass *cl) {
    // Collections (STL) and strings are made but neither recorded nor walked.
    if (fRecorded.count(cl) || cl->Desc().stl) return;
    fRecorded.insert(cl);
    for (const Element &e : cl->Desc().elements) {
        if (e.checksumOnly || !e.cls) continue;
        const TClass *el = e.cls();
        if (isAbstract(el) && !fNumber.count(el)) continue;
        make(el);
        force(el);
    }
}

std::vector<const TClass *> InfoOrder::Sort(const std::vector<const TClass *> &classes) const {
    std::vector<const TClass *> out = classes;
    const size_t never = fNumber.size();
    auto rank = [&](const TClass *cl) {
        const auto it = fNumber.find(cl);
        return it == fNumber.end() ? never : it->second;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const TClass *a, const TClass *b) { return rank(a) < rank(b); });
    return out;
}

} // namespace rootlite
