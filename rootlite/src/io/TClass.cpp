#include "TClass.h"

TClass::TClass(const std::string &name, const std::string &title, Version_t version,
               rootlite::ClassDesc *desc)
    : fName(name), fTitle(title), fVersion(version), fDesc(desc) {}

TClass::~TClass() = default;

Bool_t TClass::InheritsFrom(const char *name) const {
    if (!name) return kFALSE;
    if (fName == name) return kTRUE;
    for (const TClass *b : fBases)
        if (b->InheritsFrom(name)) return kTRUE;
    return kFALSE;
}

Bool_t TClass::InheritsFrom(const TClass *cl) const {
    if (!cl) return kFALSE;
    if (cl == this) return kTRUE;
    for (const TClass *b : fBases)
        if (b->InheritsFrom(cl)) return kTRUE;
    return kFALSE;
}
