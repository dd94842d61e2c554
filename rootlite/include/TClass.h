/*
 * Describes a class at run time by name, title, version, checksum and base classes. Each object is
 * tied to a ClassDesc, which the streaming layer reaches through Desc().
 */
#ifndef ROOTLITE_TClass
#define ROOTLITE_TClass

#include "Rtypes.h"

#include <string>
#include <vector>

namespace rootlite {
struct ClassDesc;
}

// The identity of a class as it is written to files: name, version and checksum.
class TClass {
  public:
    const char *GetName() const { return fName.c_str(); }
    const char *GetTitle() const { return fTitle.c_str(); }
    Version_t GetClassVersion() const { return fVersion; }
    UInt_t GetCheckSum() const { return fCheckSum; }
    Bool_t InheritsFrom(const char *name) const;
    Bool_t InheritsFrom(const TClass *cl) const;

    // Used by rootlite's streaming layer.
    const rootlite::ClassDesc &Desc() const { return *fDesc; }

    // desc must not be null, because Desc() dereferences it without a check.
    TClass(const std::string &name, const std::string &title, Version_t version,
           rootlite::ClassDesc *desc);
    ~TClass();
    // Not copyable, so pointers such as those in fBases keep referring to one object per
    // description.
    TClass(const TClass &) = delete;
    TClass &operator=(const TClass &) = delete;

  private:
    // Needs access because fCheckSum and fBases have no public setters.
    friend struct rootlite::ClassDesc;
    std::string fName;
    std::string fTitle;
    Version_t fVersion;
    UInt_t fCheckSum = 0;
    std::vector<const TClass *> fBases;
    rootlite::ClassDesc *fDesc;
};

#endif
