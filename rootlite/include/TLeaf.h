#ifndef ROOTLITE_TLeaf
#define ROOTLITE_TLeaf

#include "TNamed.h"

class TBranch;

// The description of one value of a branch's entries.
class TLeaf : public TNamed {
  public:
    TLeaf() = default;
    TLeaf(TBranch *parent, const char *name, const char *type);
    ~TLeaf() override = default;

    virtual const char *GetTypeName() const { return ""; }
    TBranch *GetBranch() const { return fBranch; }
    Int_t GetLen() const { return fLen; }
    Int_t GetLenType() const { return fLenType; }
    Bool_t IsUnsigned() const { return fIsUnsigned; }
    TLeaf *GetLeafCount() const { return fLeafCount; }

  protected:
    Int_t fLen = 1;
    Int_t fLenType = 0;
    Int_t fOffset = 0;
    Bool_t fIsRange = kFALSE;
    Bool_t fIsUnsigned = kFALSE;
    TLeaf *fLeafCount = nullptr;
    TBranch *fBranch = nullptr; //! not written

    ROOTLITE_CLASS(TLeaf)
};

class TLeafI : public TLeaf {
  public:
    TLeafI() = default;
    TLeafI(TBranch *parent, const char *name, const char *type);
    const char *GetTypeName() const override { return "Int_t"; }

  private:
    Int_t fMinimum = 0;
    Int_t fMaximum = 0;

    ROOTLITE_CLASS(TLeafI)
};

class TLeafD : public TLeaf {
  public:
    TLeafD() = default;
    TLeafD(TBranch *parent, const char *name, const char *type);
    const char *GetTypeName() const override { return "Double_t"; }

  private:
    Double_t fMinimum = 0;
    Double_t fMaximum = 0;

    ROOTLITE_CLASS(TLeafD)
};

class TLeafElement : public TLeaf {
  public:
    TLeafElement() = default;
    TLeafElement(TBranch *parent, const char *name, Int_t id, Int_t type);
    // The class of the branch's object ("string", "vector<double>", ...).
    const char *GetTypeName() const override;

  private:
    Int_t fID = -1;
    Int_t fType = -1;

    ROOTLITE_CLASS(TLeafElement)
};

#endif
