// The function classes on file: versions, checksums against ROOT-written StreamerInfos, and
// the fallback for objects that cannot be written.
#include "TempDir.h"

#include "TF1.h"
#include "TFile.h"
#include "TFormula.h"
#include "TH1.h"
#include "io/ClassDesc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rootlite::ClassDesc;
using rootlite::ComputeCheckSum;
using rootlite::Element;

const Element *find(const ClassDesc &d, const char *name) {
    for (const Element &e : d.elements)
        if (e.name == name) return &e;
    return nullptr;
}

TEST(FunctionStreamers, VersionsAreRoot608s) {
    EXPECT_EQ(TF1::Class()->GetClassVersion(), 9);
    EXPECT_EQ(TFormula::Class()->GetClassVersion(), 10);
    const Element *params = find(TF1::Class()->Desc(), "fParams");
    ASSERT_NE(params, nullptr);
    ASSERT_NE(params->cls, nullptr);
    // TF1Parameters is the same class in every ROOT 6: the checksum ROOT 6.28 stored in
    // tcanvas.root (go-hep test data) is the one of ROOT 6.08.
    EXPECT_EQ(params->cls()->GetClassVersion(), 1);
    EXPECT_EQ(params->cls()->GetCheckSum(), 0xD703028Eu);
    EXPECT_EQ(params->type, 69);
    const Element *formula = find(TF1::Class()->Desc(), "fFormula");
    ASSERT_NE(formula, nullptr);
    EXPECT_EQ(formula->type, 64);
    EXPECT_EQ(formula->typeName, "TFormula*");
}

// The checksum rule and these member tables give ROOT 6.28's stored checksums once the tables
// are changed the way ROOT changed the classes after 6.08 (tcanvas.root: TF1 v12 0x7223FFD8,
// TFormula v13 0x3D29EF01), so that the 6.08 tables share the members' names and types with
// real ROOT classes.
TEST(FunctionStreamers, ChecksumsReproduceLaterRootVersions) {
    ClassDesc f = TFormula::Class()->Desc();
    std::vector<Element> el;
    for (const Element &e : f.elements) {
        el.push_back(e);
        if (e.name == "fFormula")
            el.push_back(rootlite::BasicElement("fNdim", "", rootlite::kInt, "int", 4));
    }
    el.push_back(rootlite::BasicElement("fVectorized", "", rootlite::kBool, "bool", 1));
    f.elements = el;
    EXPECT_EQ(ComputeCheckSum("TFormula", f), 0x3D29EF01u);

    ClassDesc t = TF1::Class()->Desc();
    for (Element &e : t.elements) {
        if (e.name == "fType") {
            e.typeName = "TF1::EFType"; // an enum from 6.10 on
            e.isEnum = true;
        }
        if (e.name == "fFormula") e.typeName = "unique_ptr<TFormula,default_delete<TFormula> >";
        if (e.name == "fParams")
            e.typeName = "unique_ptr<TF1Parameters,default_delete<TF1Parameters> >";
    }
    t.elements.push_back(rootlite::PointerElement(
        "fComposition", "", "unique_ptr<TF1AbsComposition,default_delete<TF1AbsComposition> >",
        nullptr));
    EXPECT_EQ(ComputeCheckSum("TF1", t), 0x7223FFD8u);
}

// A user's class rootlite has no description of.
class UserMarker : public TNamed {
  public:
    UserMarker() : TNamed("marker", "a user's object") {}
    ROOTLITE_CLASS(UserMarker)
};

} // namespace

TClass *UserMarker::Class() {
    static TClass *const cl = rootlite::UnstreamedClass("UserMarker", "", &TNamed::Class);
    return cl;
}

namespace {

TEST(FunctionStreamers, AnObjectThatCannotBeWrittenIsLeftOutWithAWarning) {
    TempDir dir;
    TFile *f = TFile::Open(dir.file("skip.root").c_str(), "RECREATE");
    ASSERT_NE(f, nullptr);
    auto *h = new TH1D("hs", "hs", 4, 0, 4);
    h->GetListOfFunctions()->Add(new UserMarker);
    TF1 fit("gkept", "gaus", 0, 4);
    h->Fill(1);
    h->Fill(2);
    h->Fill(2);
    h->Fill(3);
    fit.SetParameters(2, 2, 1);
    h->Fit(&fit, "q0+");
    ASSERT_EQ(h->GetListOfFunctions()->GetSize(), 2);
    testing::internal::CaptureStderr();
    f->Write();
    const std::string err = testing::internal::GetCapturedStderr();
    f->Close();
    delete f;
    EXPECT_EQ(err, "Warning in <TList::Streamer>: UserMarker \"marker\" cannot be written; "
                   "left out of the list\n");
}

} // namespace
