// TTree::Draw, Project, Scan and GetEntries(selection): ROOT's tree expressions.
//
// An expression is compiled once: each name becomes a reader of one leaf over a buffer of
// ours that its branch reads into (the branch's own GetEntry, the caller's address put back
// afterwards); only the branches named are read. A leaf holding an array loops over its
// values unless indexed; arrays in one expression, its selection and the other axes loop in
// step, as many times as the shortest (ROOT's rule). The selection's value weights the fill.

#include "TDirectory.h"
#include "TError.h"
#include "TFile.h"
#include "TH1.h"
#include "TH2.h"
#include "TProfile.h"
#include "TTree.h"
#include "TVirtualPad.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The values of a vector branch as its basket holds them, whatever the element type.
struct RawVector {
    // Kept as 64-bit words so that data() is aligned for each element type valueAt reads. The
    // vector's own size says nothing about the elements, since it counts words and a spare one, so
    // n holds their number.
    std::vector<uint64_t> store;
    size_t n = 0;
    unsigned width = 8;
};

// The two functions below are handed to a vector branch through VectorAccess, in Reader::Ensure:
// the void pointer is the RawVector whose address was set on that branch, and the cast relies on
// that pairing.
size_t rawGet(const void *v, const void **data) {
    const auto *r = static_cast<const RawVector *>(v);
    *data = r->store.data();
    return r->n;
}
void *rawResize(void *v, size_t n) {
    auto *r = static_cast<RawVector *>(v);
    r->n = n;
    // Rounds the bytes up to whole words and adds one: 3 elements of 4 bytes need 12 bytes, so (12
    // + 7) / 8 + 1 = 3 words. The extra word keeps the store from being empty when n is 0, so a
    // valid pointer is returned for an empty vector too. The width has to be set before the first
    // read.
    r->store.resize((n * r->width + 7) / 8 + 1);
    return r->store.data();
}

// The byte step from one element to the next, which has to agree with the size of the type valueAt
// reads for the same code. A code added to one switch needs its case in the other.
unsigned widthOf(int type) {
    switch (type) {
    case 1: case 11: case 18: case 7: return 1;
    case 2: case 12: return 2;
    case 3: case 13: case 5: return 4;
    default: return 8;
    }
}
// Marks the leaves whose axis gets whole-number bins and whose Scan cells are printed as integers.
// Codes 5 and 8 are the ones valueAt reads as float and double, and Bind refuses 0 for a leaf
// list.
bool integerType(int type) { return type != 5 && type != 8 && type != 0; }

// Expressions work in double throughout, so the 64-bit integers lose their lowest digits above
// 2^53. The other integer types convert exactly.
double valueAt(const uint8_t *p, int type) {
    switch (type) {
    case 1: return *reinterpret_cast<const int8_t *>(p);
    case 11: case 18: return *p;
    case 2: return *reinterpret_cast<const int16_t *>(p);
    case 12: return *reinterpret_cast<const uint16_t *>(p);
    case 3: return *reinterpret_cast<const int32_t *>(p);
    case 13: return *reinterpret_cast<const uint32_t *>(p);
    case 16: return static_cast<double>(*reinterpret_cast<const int64_t *>(p));
    case 17: return static_cast<double>(*reinterpret_cast<const uint64_t *>(p));
    case 5: return *reinterpret_cast<const float *>(p);
    default: return *reinterpret_cast<const double *>(p);
    }
}

// One branch the expressions read, bound to our buffer while they run.
struct Binding {
    // Bindings are held by pointer in Reader and stay at one place on the heap, because the branch
    // keeps the address of vec or of the buffer while more bindings are added.
    TBranch *branch = nullptr;
    void *oldAddress = nullptr;
    rootlite::VectorAccess oldAccess;
    std::vector<uint64_t> buffer; // a leaf list's values
    RawVector vec;
    bool isVector = false;
};

// Where one leaf's values lie after its branch is read.
struct LeafReader {
    const uint8_t *base = nullptr; // leaf list: its values
    const RawVector *vec = nullptr;
    int type = 8;
    unsigned width = 8;
    long long len = 1;             // fixed values per entry (per counter unit when counted)
    const uint8_t *counter = nullptr;
    int counterType = 3;
    bool array = false;

    // For a counted leaf the size follows the counter's value in the entry last read, so it is
    // only meaningful after Reader::Read. With len 3 and a counter of 4 there are 12 values,
    // numbered 0 to 11 in one flat sequence.
    long long Size() const {
        if (vec) return static_cast<long long>(vec->n);
        if (counter) return len * static_cast<long long>(valueAt(counter, counterType));
        return len;
    }
    // Does no range check: LeafNode::Eval compares the index with Size() first.
    double At(long long i) const {
        if (vec) return valueAt(reinterpret_cast<const uint8_t *>(vec->store.data()) + i * width, type);
        return valueAt(base + i * width, type);
    }
};

// What Query::Loop knows about the row being evaluated. It sets entries once, entry for each entry
// and count before the first instance, since Length$ and the aggregates are evaluated from it.
struct Context {
    Long64_t entry = 0, entries = 0;
    long long count = 1; // instances of this row
};

// An expression node: its value for instance i (ok false when the instance has none, an
// index beyond its array), and the instances it loops over (-1: the same for all).
struct Node {
    virtual ~Node() = default;
    // Implementations only ever clear ok and leave it alone otherwise, so that one missing value
    // anywhere in an expression drops the whole row. The caller sets it to true before each
    // evaluation.
    virtual double Eval(const Context &c, long long i, bool &ok) const = 0;
    virtual long long Count(const Context &) const { return -1; }
    bool integer = false; // ROOT's integer axes: a lone integer leaf or special
};
using NodeP = std::unique_ptr<Node>;

// Merges two loop lengths, where a negative one puts no limit: combine(-1, 3) is 3, combine(5, 3)
// is 3, and combine(-1, -1) stays -1, meaning one row per entry. A length of 0 wins over any other
// and gives no row.
long long combine(long long a, long long b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

struct Constant : Node {
    double v;
    explicit Constant(double x) : v(x) {}
    double Eval(const Context &, long long, bool &) const override { return v; }
};

struct LeafNode : Node {
    // Owned by the Reader, which overwrites the object in place when a chain moves to another
    // tree; the node must therefore look at it afresh each time and copy nothing from it.
    const LeafReader *r;
    NodeP index;
    LeafNode(const LeafReader *reader, NodeP idx) : r(reader), index(std::move(idx)) {}
    double Eval(const Context &c, long long i, bool &ok) const override {
        long long at = 0;
        if (index) {
            // The index is itself an expression, evaluated for the same instance, so x[idx] with
            // an array idx picks a different element on each pass. The result is truncated toward
            // zero: 1.9 selects element 1.
            const double x = index->Eval(c, i, ok);
            if (!ok) return 0;
            at = static_cast<long long>(x);
        } else if (r->array) {
            at = i;
        }
        // Reached by a constant index on a shorter array, such as x[3] in an entry with two
        // values. The row is then left out rather than filled with 0.
        if (at < 0 || at >= r->Size()) {
            ok = false;
            return 0;
        }
        return r->At(at);
    }
    long long Count(const Context &c) const override {
        // An indexed array loops only as its index does: x[0] gives -1, one row, while x[idx] with
        // three values in idx gives 3.
        if (index) return index->Count(c);
        return r->array ? r->Size() : -1;
    }
};

enum class Special { Entry, Entries, Iteration, Length };
// Count stays at the base's -1, so a special name never starts a loop by itself: Iteration$ drawn
// alone gives one row per entry with value 0, and runs over 0, 1, 2 only beside an array of three
// values.
struct SpecialNode : Node {
    Special s;
    explicit SpecialNode(Special x) : s(x) { integer = true; }
    double Eval(const Context &c, long long i, bool &) const override {
        switch (s) {
        case Special::Entry: return static_cast<double>(c.entry);
        case Special::Entries: return static_cast<double>(c.entries);
        // This is the number of the innermost loop. Inside Sum$ and the like it is the aggregate's
        // own counter, not the row's.
        case Special::Iteration: return static_cast<double>(i);
        default: return static_cast<double>(c.count);
        }
    }
};

// Length$(x), Sum$(x), Min$(x), Max$(x): one value per entry from all of x's instances.
enum class Aggregate { Length, Sum, Min, Max };
// Runs its own loop over the argument and keeps the base's Count of -1, so the result is one value
// that can stand beside arrays: x/Sum$(x) loops over x and divides each value by the same sum.
struct AggregateNode : Node {
    Aggregate a;
    NodeP x;
    AggregateNode(Aggregate k, NodeP arg) : a(k), x(std::move(arg)) { integer = k == Aggregate::Length; }
    double Eval(const Context &c, long long, bool &) const override {
        // An argument that does not loop counts as one instance. An empty array gives n = 0, and
        // then all four aggregates return 0.
        const long long n = x->Count(c) < 0 ? 1 : x->Count(c);
        if (a == Aggregate::Length) return static_cast<double>(n);
        double r = 0;
        bool any = false;
        for (long long i = 0; i < n; ++i) {
            // A flag of its own for each instance: a value that does not exist is passed over here
            // and does not drop the row outside. Length$ returned before this loop, so it counts
            // such instances as well.
            bool ok = true;
            const double v = x->Eval(c, i, ok);
            if (!ok) continue;
            if (a == Aggregate::Sum) r += v;
            else if (!any || (a == Aggregate::Min ? v < r : v > r)) r = v;
            any = true;
        }
        return r;
    }
};

struct Unary : Node {
    char op;
    NodeP x;
    Unary(char o, NodeP a) : op(o), x(std::move(a)) {}
    double Eval(const Context &c, long long i, bool &ok) const override {
        const double v = x->Eval(c, i, ok);
        // There are two operators, minus and logical not; unary plus leaves no node. The integer
        // flag is not passed on, so -n gets the axis of a real quantity even when n is an integer
        // leaf.
        return op == '-' ? -v : (v == 0 ? 1 : 0);
    }
    long long Count(const Context &c) const override { return x->Count(c); }
};

enum class Op { Add, Sub, Mul, Div, Mod, Pow, Lt, Le, Gt, Ge, Eq, Ne, And, Or };
// Comparisons and logical operators yield 0 or 1, so they can be used as factors in a weight, as
// in (x>0)*w. The integer flag stays false for every combination, n+1 included.
struct Binary : Node {
    Op op;
    NodeP a, b;
    Binary(Op o, NodeP x, NodeP y) : op(o), a(std::move(x)), b(std::move(y)) {}
    double Eval(const Context &c, long long i, bool &ok) const override {
        const double x = a->Eval(c, i, ok);
        // The right side is not evaluated once the left one decides. This matters for ok as well
        // as for time: in n>3 && x[3]>0 with n = 2 the missing x[3] is never asked for, and the
        // result is a plain 0.
        if (op == Op::And && x == 0) return 0;
        if (op == Op::Or && x != 0) return 1;
        const double y = b->Eval(c, i, ok);
        switch (op) {
        case Op::Add: return x + y;
        case Op::Sub: return x - y;
        case Op::Mul: return x * y;
        case Op::Div: return y == 0 ? 0 : x / y; // ROOT's formulas give 0
        // Both sides are truncated to integers first and the divisor is taken as a magnitude of at
        // least 1, so a divisor of 0 gives 0 instead of an integer division by zero. The sign
        // follows the left side: 7.9 % 3.2 is 7 % 3 = 1, and -7 % 3 is -1.
        case Op::Mod: return static_cast<double>(static_cast<long long>(x) % std::max(1LL, std::llabs(static_cast<long long>(y))));
        case Op::Pow: return std::pow(x, y);
        case Op::Lt: return x < y;
        case Op::Le: return x <= y;
        case Op::Gt: return x > y;
        case Op::Ge: return x >= y;
        case Op::Eq: return x == y;
        case Op::Ne: return x != y;
        case Op::And: return y != 0;
        default: return y != 0;
        }
    }
    long long Count(const Context &c) const override { return combine(a->Count(c), b->Count(c)); }
};

// Exactly one of f1 and f2 is set by Parser::CallOf, and b is filled only together with f2. Eval
// relies on this when it takes the f2 branch without testing b.
struct Call : Node {
    double (*f1)(double) = nullptr;
    double (*f2)(double, double) = nullptr;
    NodeP a, b;
    double Eval(const Context &c, long long i, bool &ok) const override {
        const double x = a->Eval(c, i, ok);
        return f1 ? f1(x) : f2(x, b->Eval(c, i, ok));
    }
    long long Count(const Context &c) const override {
        return b ? combine(a->Count(c), b->Count(c)) : a->Count(c);
    }
};

// One row of the function table. Which pointer is set also tells the parser how many arguments the
// name takes.
struct Function {
    const char *name;
    double (*f1)(double);
    double (*f2)(double, double);
};
// The plain functions below give the table one signature in double for each entry, whatever
// overloads the library has for other types.
double sq(double x) { return x * x; }
// The size of the first argument with the sign of the second: dsign(3, -2) is -3 and dsign(-3, 2)
// is 3.
double dsign(double a, double b) { return std::copysign(std::fabs(a), b); }
double fmin2(double x, double y) { return std::min(x, y); }
double fmax2(double x, double y) { return std::max(x, y); }
double dabs(double x) { return std::fabs(x); }
double dsqrt(double x) { return std::sqrt(x); }
double dexp(double x) { return std::exp(x); }
double dlog(double x) { return std::log(x); }
double dlog10(double x) { return std::log10(x); }
double dsin(double x) { return std::sin(x); }
double dcos(double x) { return std::cos(x); }
double dtan(double x) { return std::tan(x); }
double dasin(double x) { return std::asin(x); }
double dacos(double x) { return std::acos(x); }
double datan(double x) { return std::atan(x); }
double dsinh(double x) { return std::sinh(x); }
double dcosh(double x) { return std::cosh(x); }
double dtanh(double x) { return std::tanh(x); }
double dfloor(double x) { return std::floor(x); }
double dceil(double x) { return std::ceil(x); }
double dround(double x) { return std::round(x); }
double dint(double x) { return std::trunc(x); }
double datan2(double y, double x) { return std::atan2(y, x); }
double dpow(double x, double y) { return std::pow(x, y); }
double dfmod(double x, double y) { return std::fmod(x, y); }

// Names are matched whole, with the TMath:: prefix where there is one, and each stands here once.
// CallOf stops at the first match, so a second entry of the same name with another number of
// arguments would not be reached.
const Function kFunctions[] = {
    {"sqrt", dsqrt, nullptr},   {"abs", dabs, nullptr},     {"fabs", dabs, nullptr},
    {"exp", dexp, nullptr},     {"log", dlog, nullptr},     {"log10", dlog10, nullptr},
    {"sin", dsin, nullptr},     {"cos", dcos, nullptr},     {"tan", dtan, nullptr},
    {"asin", dasin, nullptr},   {"acos", dacos, nullptr},   {"atan", datan, nullptr},
    {"sinh", dsinh, nullptr},   {"cosh", dcosh, nullptr},   {"tanh", dtanh, nullptr},
    {"floor", dfloor, nullptr}, {"ceil", dceil, nullptr},   {"int", dint, nullptr},
    {"atan2", nullptr, datan2}, {"pow", nullptr, dpow},     {"fmod", nullptr, dfmod},
    {"min", nullptr, fmin2},    {"max", nullptr, fmax2},
    {"TMath::Abs", dabs, nullptr},     {"TMath::Sqrt", dsqrt, nullptr},
    {"TMath::Exp", dexp, nullptr},     {"TMath::Log", dlog, nullptr},
    {"TMath::Log10", dlog10, nullptr}, {"TMath::Sin", dsin, nullptr},
    {"TMath::Cos", dcos, nullptr},     {"TMath::Tan", dtan, nullptr},
    {"TMath::ASin", dasin, nullptr},   {"TMath::ACos", dacos, nullptr},
    {"TMath::ATan", datan, nullptr},   {"TMath::Floor", dfloor, nullptr},
    {"TMath::Ceil", dceil, nullptr},   {"TMath::Nint", dround, nullptr},
    {"TMath::Sq", sq, nullptr},        {"TMath::Sign", nullptr, dsign},
    {"TMath::ATan2", nullptr, datan2}, {"TMath::Power", nullptr, dpow},
    {"TMath::Min", nullptr, fmin2},    {"TMath::Max", nullptr, fmax2},
};

// The branches and leaves the expressions of one call read.
class Reader {
  public:
    // A chain's names are looked up in the tree of the file open; that tree goes when the
    // chain opens the next file, and they are looked up again in the new one (Follow).
    explicit Reader(TTree *t) : fOwner(t), fTree(t->GetTree()), fNumber(t->GetTreeNumber()) {}
    // A copy would put the branches' addresses back a second time, and the nodes' pointers would
    // still lead to the first reader's leaves.
    Reader(const Reader &) = delete;
    // Runs when the Query goes out of scope, on error returns too, so that the branches are not
    // left pointing into buffers about to be freed. The branches still bound must be alive here,
    // which is why Follow drops the bindings of a tree that has gone.
    ~Reader() {
        for (auto &b : fBindings) {
            b->branch->SetAddress(b->oldAddress);
            b->branch->SetVectorAccess(b->oldAccess);
        }
    }
    // The reader of a leaf named as ROOT names it (branch, leaf, branch.leaf); null with the
    // reason in why.
    const LeafReader *Resolve(const std::string &name, std::string &why) {
        const LeafReader *r = Find(name, why);
        // Only names written in expressions are recorded, with the object their nodes point to;
        // Follow needs both to look the name up again and overwrite that object. A name used twice
        // gets two readers that share one binding.
        if (r) fNamed.emplace_back(name, const_cast<LeafReader *>(r));
        return r;
    }
    // After the owner's LoadTree: false when the tree read from changed and a name cannot be
    // found in the new one (said why), or when there is none.
    bool Follow(const char *where) {
        // The number is compared as well as the pointer, since a new tree may be allocated at the
        // address of the one just deleted. For a plain tree neither changes, and this test is all
        // that is done per entry.
        if (fOwner->GetTreeNumber() == fNumber && fOwner->GetTree() == fTree) return true;
        // The tree bound before went with its file: its branches are not touched.
        fBindings.clear();
        fTree = fOwner->GetTree();
        fNumber = fOwner->GetTreeNumber();
        if (!fTree) {
            ::Error(where, "%s has no tree to read", fOwner->GetName());
            return false;
        }
        // The old readers are set aside, not freed, because the compiled nodes hold their
        // addresses. Find then fills fLeaves with temporary readers for the new tree, which are
        // copied over the old ones and dropped at the end.
        std::vector<std::unique_ptr<LeafReader>> old = std::move(fLeaves);
        fLeaves.clear();
        std::vector<std::pair<std::string, LeafReader *>> named = std::move(fNamed);
        fNamed.clear();
        for (auto &n : named) {
            std::string why;
            // Find also binds the branches of the new tree, which saves their addresses and sets
            // our buffers on them. It is used in place of Resolve so that the name is not recorded
            // twice.
            const LeafReader *r = Find(n.first, why);
            if (!r) {
                ::Error(where, "tree %s of file %s: %s", fTree->GetName(),
                        fTree->GetCurrentFile() ? fTree->GetCurrentFile()->GetName() : "?", why.c_str());
                // Even on failure the first readers go back into fLeaves, so the nodes' pointers
                // stay valid until the Query is destroyed.
                fLeaves.insert(fLeaves.end(), std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()));
                fNamed = std::move(named);
                return false;
            }
            // The expressions hold the first readers: they take the new places.
            *n.second = *r;
        }
        fNamed = std::move(named);
        fLeaves = std::move(old);
        return true;
    }

  private:
    const LeafReader *Find(const std::string &name, std::string &why) {
        TLeaf *leaf = nullptr;
        if (!fTree) {
            why = std::string("no tree of ") + fOwner->GetName() + " could be read";
            return nullptr;
        }
        // A branch name is tried before a leaf name, so where both exist the branch wins. It
        // stands for its leaf only if it has exactly one.
        TBranch *b = fTree->GetBranch(name.c_str());
        if (b) {
            if (b->GetListOfLeaves()->GetEntriesFast() != 1) {
                why = "branch \"" + name + "\" holds several leaves: name one (" + name + "." +
                      b->GetListOfLeaves()->At(0)->GetName() + ")";
                return nullptr;
            }
            leaf = static_cast<TLeaf *>(b->GetListOfLeaves()->At(0));
        } else if (!(leaf = fTree->GetLeaf(name.c_str()))) {
            // Splits at the last dot, because branch names may contain dots themselves: "a.b.x" is
            // leaf x of branch a.b. If there is no such branch, leaf stays null and the name is
            // reported as unknown.
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos)
                if (TBranch *owner = fTree->GetBranch(name.substr(0, dot).c_str()))
                    for (TObject *o : *owner->GetListOfLeaves())
                        if (name.compare(dot + 1, std::string::npos, o->GetName()) == 0)
                            leaf = static_cast<TLeaf *>(o);
        }
        if (!leaf || !leaf->GetBranch()) {
            why = "unknown name \"" + name + "\" (no branch or leaf of tree " + fTree->GetName() + " has it)";
            return nullptr;
        }
        return Bind(leaf, why);
    }
  public:
    // Reads the entry (of the tree read from) into every binding; false on a read error (the
    // branch said why).
    bool Read(Long64_t entry) {
        // Branches are read in the order they were bound, and only a negative result counts as a
        // failure. After one, the remaining buffers still hold the entry before, so the caller has
        // to stop and not evaluate.
        for (auto &b : fBindings)
            if (b->branch->GetEntry(entry) < 0) return false;
        return true;
    }

  private:
    Binding *BindingOf(TBranch *b) {
        for (auto &x : fBindings)
            if (x->branch == b) return x.get();
        return nullptr;
    }
    // Makes the reader of one leaf and sees to it that its branch, and its counter's, are bound.
    // On failure it returns null with the reason in why; bindings made up to then stay and are
    // undone by the destructor.
    const LeafReader *Bind(TLeaf *leaf, std::string &why) {
        TBranch *b = leaf->GetBranch();
        const rootlite::EntryKind kind = b->GetEntryKind();
        auto r = std::make_unique<LeafReader>();
        if (kind == rootlite::EntryKind::Vector) {
            if (b->GetVectorType() == 18 || b->GetListOfBranches()->GetEntriesFast() > 0) {
                why = std::string("branch \"") + b->GetName() + "\" holds a kind of vector rootlite cannot read";
                return nullptr;
            }
            Binding *bind = Ensure(b);
            // Set here because Ensure does not know it, and before any entry is read, because
            // rawResize sizes the store from it.
            bind->vec.width = widthOf(b->GetVectorType());
            // The reader keeps a pointer to the RawVector instead of to its data, since the store
            // may move whenever an entry with more elements is read.
            r->vec = &bind->vec;
            r->type = b->GetVectorType();
            r->width = bind->vec.width;
            r->array = true;
        } else if (kind == rootlite::EntryKind::LeafList) {
            const int type = leaf->GetDataType();
            if (type == 0 || type == 7) {
                why = std::string("leaf \"") + leaf->GetName() + "\" holds " +
                      (type == 7 ? "a C string" : "objects") + ", which TTree::Draw of rootlite cannot use";
                return nullptr;
            }
            // A counter in another branch is read first.
            if (TLeaf *c = leaf->GetLeafCount()) {
                if (c->GetBranch() != b) {
                    std::string w;
                    // Called for its binding alone: the reader it makes for the counter is kept in
                    // fLeaves but no expression uses it. A counter in the same branch needs
                    // nothing here, as the branch is bound just below.
                    if (!Bind(c, w)) {
                        why = w;
                        return nullptr;
                    }
                }
            }
            Binding *bind = Ensure(b);
            r->type = type;
            r->width = leaf->GetLenType() > 0 ? static_cast<unsigned>(leaf->GetLenType()) : widthOf(type);
            r->len = leaf->GetLenStatic();
            // A counted leaf is an array even in entries where its counter is 0 or 1, so the
            // expression loops the same way over the whole tree. A fixed leaf is one only if it
            // has more than one value.
            r->array = leaf->GetLeafCount() != nullptr || r->len > 1;
            // The buffer keeps its size from Ensure on, so this address and the counter's below
            // stay good for as long as the binding lives.
            r->base = reinterpret_cast<const uint8_t *>(bind->buffer.data()) + leaf->GetAddressOffset();
            if (TLeaf *c = leaf->GetLeafCount()) {
                // Found in either case: the counter's branch is this one, bound above, or another,
                // bound by the recursive call.
                Binding *cb = BindingOf(c->GetBranch());
                r->counter = reinterpret_cast<const uint8_t *>(cb->buffer.data()) + c->GetAddressOffset();
                r->counterType = c->GetDataType();
            }
        } else {
            why = std::string("branch \"") + b->GetName() + "\" holds " +
                  (kind == rootlite::EntryKind::String ? "a string" : "values") +
                  ", which TTree::Draw of rootlite cannot use";
            return nullptr;
        }
        fLeaves.push_back(std::move(r));
        return fLeaves.back().get();
    }
    Binding *Ensure(TBranch *b) {
        // A branch is bound once, however many leaves or names use it. A second binding would save
        // our own buffer as the old address, and the caller's would then not be put back.
        if (Binding *x = BindingOf(b)) return x;
        auto bind = std::make_unique<Binding>();
        bind->branch = b;
        bind->oldAddress = b->GetAddress();
        bind->oldAccess = b->GetVectorAccess();
        if (b->GetEntryKind() == rootlite::EntryKind::Vector) {
            bind->isVector = true;
            // From here the branch sees a RawVector where it had the caller's vector, so the
            // access functions must be replaced with it; those of the caller would treat it as a
            // different type.
            b->SetAddress(&bind->vec);
            rootlite::VectorAccess a;
            a.get = rawGet;
            a.resize = rawResize;
            b->SetVectorAccess(a);
        } else {
            // Room for every leaf at its offset, counted arrays at their largest count.
            size_t bytes = 8;
            for (TObject *o : *b->GetListOfLeaves()) {
                const auto *l = static_cast<const TLeaf *>(o);
                const size_t w = l->GetLenType() > 0 ? static_cast<size_t>(l->GetLenType()) : widthOf(l->GetDataType());
                size_t n = static_cast<size_t>(std::max(1, l->GetLenStatic()));
                if (const TLeaf *c = l->GetLeafCount()) n *= static_cast<size_t>(std::max(1, c->GetMaximum()));
                bytes = std::max(bytes, static_cast<size_t>(l->GetAddressOffset()) + n * w);
            }
            // Zero-filled, so a counter looked at before the first read says 0; Query::Multiple
            // asks for counts at that point.
            bind->buffer.assign(bytes / 8 + 2, 0);
            b->SetAddress(bind->buffer.data());
        }
        fBindings.push_back(std::move(bind));
        return fBindings.back().get();
    }
    TTree *fOwner;
    TTree *fTree;
    Int_t fNumber;
    // Declared before the readers, which point into these buffers. Both lists hold pointers so
    // that growing them moves none of the objects.
    std::vector<std::unique_ptr<Binding>> fBindings;
    std::vector<std::unique_ptr<LeafReader>> fLeaves;
    std::vector<std::pair<std::string, LeafReader *>> fNamed; // the names the expressions use
};

// Tokens and the recursive-descent parser, C's precedence (as ROOT's formulas): || && == !=
// < <= > >= + - * / % unary - ! and ^ (power).
class Parser {
  public:
    // Keeps references to the text and the reader, so both must outlive the parser. The nodes it
    // returns refer only to the reader's leaves, not to the text.
    Parser(const std::string &text, Reader &reader) : s(text), fReader(reader) {}
    NodeP Parse(std::string &error) {
        NodeP n = Or();
        Space();
        // The grammar stops at the first thing it cannot use, so whatever is left is an error: "x
        // y" parses x and then complains about y.
        if (fError.empty() && p < s.size()) Fail(std::string("unexpected \"") + s[p] + "\"");
        error = fError;
        return fError.empty() ? std::move(n) : nullptr;
    }

  private:
    void Space() {
        while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
    }
    // Skips blanks, then takes the token if the text continues with it; otherwise only the blanks
    // are consumed, so the caller can try the next operator from the same place.
    bool Eat(const char *t) {
        Space();
        const size_t n = std::strlen(t);
        if (s.compare(p, n, t) != 0) return false;
        // "<" is not "<=", "&" alone is no operator of ours.
        if (n == 1 && p + 1 < s.size() && (t[0] == '<' || t[0] == '>' || t[0] == '!' || t[0] == '=') && s[p + 1] == '=')
            return false;
        p += n;
        return true;
    }
    // Keeps the first message only. While the recursion unwinds, outer levels may find more to
    // complain of, but the first one is nearest to the cause. Positions count from 0.
    void Fail(const std::string &what) {
        if (fError.empty()) fError = what + " at position " + std::to_string(p);
    }
    NodeP Bin(Op op, NodeP a, NodeP b) {
        // A missing operand means the error has been recorded further down, so the null is just
        // passed up.
        if (!a || !b) return nullptr;
        return std::make_unique<Binary>(op, std::move(a), std::move(b));
    }
    // One method per precedence level, each asking the next tighter one for its operands. The
    // loops make the operators group from the left, a-b-c being (a-b)-c, and they stop as soon as
    // an error is set.
    NodeP Or() {
        NodeP a = And();
        while (fError.empty() && Eat("||")) a = Bin(Op::Or, std::move(a), And());
        return a;
    }
    NodeP And() {
        NodeP a = Equality();
        while (fError.empty() && Eat("&&")) a = Bin(Op::And, std::move(a), Equality());
        return a;
    }
    NodeP Equality() {
        NodeP a = Relation();
        while (fError.empty()) {
            if (Eat("==")) a = Bin(Op::Eq, std::move(a), Relation());
            else if (Eat("!=")) a = Bin(Op::Ne, std::move(a), Relation());
            else break;
        }
        return a;
    }
    // Comparisons chain as in C: 1<x<3 means (1<x)<3, which compares a 0 or 1 with 3 and is
    // therefore 1 for every x. A range needs two comparisons joined by &&.
    NodeP Relation() {
        NodeP a = Sum();
        while (fError.empty()) {
            if (Eat("<=")) a = Bin(Op::Le, std::move(a), Sum());
            else if (Eat(">=")) a = Bin(Op::Ge, std::move(a), Sum());
            else if (Eat("<")) a = Bin(Op::Lt, std::move(a), Sum());
            else if (Eat(">")) a = Bin(Op::Gt, std::move(a), Sum());
            else break;
        }
        return a;
    }
    NodeP Sum() {
        NodeP a = Product();
        while (fError.empty()) {
            if (Eat("+")) a = Bin(Op::Add, std::move(a), Product());
            else if (Eat("-")) a = Bin(Op::Sub, std::move(a), Product());
            else break;
        }
        return a;
    }
    NodeP Product() {
        NodeP a = UnaryOp();
        while (fError.empty()) {
            if (Eat("*")) a = Bin(Op::Mul, std::move(a), UnaryOp());
            else if (Eat("/")) a = Bin(Op::Div, std::move(a), UnaryOp());
            else if (Eat("%")) a = Bin(Op::Mod, std::move(a), UnaryOp());
            else break;
        }
        return a;
    }
    // The sign is taken before the power, so -3^2 is -(3^2) = -9. The right side of ^ comes back
    // through this method, which groups powers from the right, 2^3^2 being 2^9 = 512, and lets an
    // exponent have a sign, as in 2^-1.
    NodeP UnaryOp() {
        if (Eat("-")) {
            NodeP x = UnaryOp();
            return x ? std::make_unique<Unary>('-', std::move(x)) : nullptr;
        }
        if (Eat("!")) {
            NodeP x = UnaryOp();
            return x ? std::make_unique<Unary>('!', std::move(x)) : nullptr;
        }
        if (Eat("+")) return UnaryOp();
        NodeP a = Primary();
        if (fError.empty() && Eat("^")) a = Bin(Op::Pow, std::move(a), UnaryOp());
        return a;
    }
    NodeP Primary() {
        Space();
        if (p >= s.size()) {
            Fail("expression ends where a value is expected");
            return nullptr;
        }
        const char c = s[p];
        if (c == '(') {
            ++p;
            NodeP x = Or();
            if (fError.empty() && !Eat(")")) Fail("missing \")\"");
            return fError.empty() ? std::move(x) : nullptr;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && p + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[p + 1])))) {
            char *end = nullptr;
            // strtod decides where the number ends, so exponents such as 1e3 are taken whole;
            // without this the e would be read as a name.
            const double v = std::strtod(s.c_str() + p, &end);
            p = static_cast<size_t>(end - s.c_str());
            auto k = std::make_unique<Constant>(v);
            return k;
        }
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
            Fail(std::string("a value is expected, not \"") + c + "\"");
            return nullptr;
        }
        // Remembered so that an error about the name points at its first letter and not behind it.
        const size_t start = p;
        while (p < s.size()) {
            const char d = s[p];
            // The dot belongs to the name for branch.leaf and the dollar sign for the special
            // names. A single colon ends the name; a double one is taken in, as in TMath::Abs.
            if (std::isalnum(static_cast<unsigned char>(d)) || d == '_' || d == '.' || d == '$') ++p;
            else if (d == ':' && p + 1 < s.size() && s[p + 1] == ':') p += 2;
            else break;
        }
        const std::string name = s.substr(start, p - start);
        Space();
        if (p < s.size() && s[p] == '(') return CallOf(name, start);
        // These names are tested before the tree is asked, so a leaf called true, for instance, is
        // not reached by that name.
        if (name == "Entry$") return std::make_unique<SpecialNode>(Special::Entry);
        if (name == "Entries$") return std::make_unique<SpecialNode>(Special::Entries);
        if (name == "Iteration$") return std::make_unique<SpecialNode>(Special::Iteration);
        if (name == "Length$") return std::make_unique<SpecialNode>(Special::Length);
        if (name == "kTRUE" || name == "true") return std::make_unique<Constant>(1);
        if (name == "kFALSE" || name == "false") return std::make_unique<Constant>(0);
        std::string why;
        const LeafReader *r = fReader.Resolve(name, why);
        if (!r) {
            p = start;
            Fail(why);
            return nullptr;
        }
        NodeP index;
        Space();
        const size_t bracket = p;
        if (Eat("[")) {
            if (!r->array) {
                p = bracket;
                Fail("\"" + name + "\" holds one value per entry and takes no index");
                return nullptr;
            }
            // One index is accepted and counts through the flat sequence of values: in a leaf with
            // 3 values per counter unit, x[4] is the second value of the second group. A further
            // bracket is left over and ends in the error for unexpected text.
            index = Or();
            if (fError.empty() && !Eat("]")) Fail("missing \"]\"");
            if (!fError.empty()) return nullptr;
        }
        auto n = std::make_unique<LeafNode>(r, std::move(index));
        n->integer = integerType(r->type);
        return n;
    }
    // Entered with p on the opening parenthesis. The arguments are parsed before the name is
    // looked at, so an error inside them is reported ahead of an unknown function.
    NodeP CallOf(const std::string &name, size_t start) {
        ++p; // (
        std::vector<NodeP> args;
        Space();
        if (p < s.size() && s[p] == ')') ++p;
        else {
            do {
                NodeP a = Or();
                if (!fError.empty()) return nullptr;
                args.push_back(std::move(a));
            } while (Eat(","));
            if (!Eat(")")) {
                Fail("missing \")\" after the arguments of " + name);
                return nullptr;
            }
        }
        if (name == "TMath::Pi" && args.empty()) return std::make_unique<Constant>(M_PI);
        static const std::pair<const char *, Aggregate> kAggregates[] = {
            {"Length$", Aggregate::Length}, {"Sum$", Aggregate::Sum}, {"Min$", Aggregate::Min}, {"Max$", Aggregate::Max}};
        for (const auto &a : kAggregates)
            if (name == a.first) {
                // Leaves the loop for the message at the end: no aggregate name is in kFunctions,
                // so the next loop finds nothing.
                if (args.size() != 1) break;
                return std::make_unique<AggregateNode>(a.second, std::move(args[0]));
            }
        for (const Function &f : kFunctions) {
            if (name != f.name) continue;
            // The number of arguments follows from which pointer the table entry has. On a
            // mismatch the search ends, and the test for known names below picks the message about
            // the number of arguments.
            const size_t want = f.f1 ? 1 : 2;
            if (args.size() != want || (!f.f1 && !f.f2)) break;
            auto call = std::make_unique<Call>();
            call->f1 = f.f1;
            call->f2 = f.f2;
            call->a = std::move(args[0]);
            if (want == 2) call->b = std::move(args[1]);
            return call;
        }
        p = start;
        bool known = false;
        for (const Function &f : kFunctions) known |= name == f.name;
        for (const auto &a : kAggregates) known |= name == a.first;
        Fail(known ? "wrong number of arguments to " + name : "unknown function \"" + name + "\"");
        return nullptr;
    }

    const std::string &s;
    size_t p = 0;
    Reader &fReader;
    std::string fError;
};

// The ':'-separated parts of a variable expression ("::" is part of a name).
std::vector<std::pair<std::string, size_t>> splitColumns(const std::string &v) {
    std::vector<std::pair<std::string, size_t>> out;
    size_t from = 0;
    int depth = 0;
    // Runs one step past the end so that the end closes the last part like a colon. An empty
    // string hence gives one empty part, and so does a trailing colon; Compile reports both.
    for (size_t i = 0; i <= v.size(); ++i) {
        if (i < v.size()) {
            const char c = v[i];
            if (c == '(' || c == '[') ++depth;
            else if (c == ')' || c == ']') --depth;
            if (c == ':' && i + 1 < v.size() && v[i + 1] == ':') {
                ++i;
                continue;
            }
            if (c != ':' || depth > 0) continue;
        }
        out.emplace_back(v.substr(from, i - from), from);
        from = i + 1;
    }
    return out;
}

std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The compiled expressions of one call: its columns and selection over one reader.
struct Query {
    // The nodes below point at leaves owned by this reader, so they belong together and live as
    // long as the Query. It takes over the branches' addresses during Compile and gives them back
    // when the Query ends.
    Reader reader;
    std::vector<NodeP> vars;
    std::vector<std::string> texts;
    NodeP select;
    explicit Query(TTree *t) : reader(t) {}

    // Compiles; false with the message printed, naming where in which text.
    bool Compile(const char *where, const std::string &varexp, const std::string &selection) {
        // An empty expression is allowed and gives no columns, which is how GetEntries counts with
        // a selection alone. Callers that need a column check for it themselves.
        for (const auto &col : varexp.empty() ? std::vector<std::pair<std::string, size_t>>() : splitColumns(varexp)) {
            const std::string text = trim(col.first);
            std::string error;
            NodeP n;
            if (text.empty()) error = "empty expression at position " + std::to_string(col.second);
            else {
                // Parses the untrimmed part, since trimming would shift the positions reported.
                Parser parser(col.first, reader);
                n = parser.Parse(error);
                if (!error.empty()) {
                    // Positions count in the whole variable expression.
                    const size_t at = error.rfind(" at position ");
                    if (at != std::string::npos)
                        error = error.substr(0, at) + " at position " +
                                std::to_string(std::stoul(error.substr(at + 13)) + col.second);
                }
            }
            if (!error.empty()) {
                ::Error(where, "in \"%s\": %s; nothing done", varexp.c_str(), error.c_str());
                return false;
            }
            vars.push_back(std::move(n));
            texts.push_back(text);
        }
        if (!trim(selection).empty()) {
            std::string error;
            Parser parser(selection, reader);
            select = parser.Parse(error);
            if (!select) {
                ::Error(where, "in the selection \"%s\": %s; nothing done", selection.c_str(), error.c_str());
                return false;
            }
        }
        return true;
    }

    // Calls row(entry, instance, values, weight) for every selected row; the number of rows,
    // -1 when an entry could not be read.
    template <class Row>
    Long64_t Loop(TTree *t, Long64_t nentries, Long64_t first, Row &&row) {
        Context c;
        c.entries = t->GetEntries();
        if (c.entries < 0) return -1; // a chain's file could not be read
        // The remaining entries are compared with nentries before first is added, so a very large
        // nentries cannot overflow: with 100 entries, first 90 and nentries 20, the loop ends at
        // 100. A first beyond the end gives an empty range.
        const Long64_t last = first + std::min(nentries, std::max<Long64_t>(0, c.entries - first));
        std::vector<double> v(vars.size());
        Long64_t selected = 0;
        for (Long64_t e = std::max<Long64_t>(0, first); e < last; ++e) {
            const Long64_t local = t->LoadTree(e);
            // The order is LoadTree, Follow, Read: Follow binds the branches of the tree just
            // loaded, and Read takes the entry number within that tree. Follow is called even if
            // LoadTree failed, so that bindings to a tree already replaced are dropped before the
            // reader's destructor would use them.
            const bool followed = reader.Follow("TTree::Draw");
            if (local < 0 || !followed || !reader.Read(local)) return -1;
            c.entry = e;
            // Worked out anew for each entry, after reading it, because counters and vector sizes
            // change. With x of 3 values, y of 2 and a scalar selection there are 2 rows; with no
            // array there is 1; with an empty array there are none.
            long long n = select ? select->Count(c) : -1;
            for (const auto &x : vars) n = combine(n, x->Count(c));
            c.count = n < 0 ? 1 : n;
            for (long long i = 0; i < c.count; ++i) {
                bool ok = true;
                double w = 1;
                if (select) {
                    w = select->Eval(c, i, ok);
                    // A selection of 0 or one without a value for this instance drops the row
                    // before any column is evaluated.
                    if (!ok || w == 0) continue;
                }
                for (size_t k = 0; k < vars.size() && ok; ++k) v[k] = vars[k]->Eval(c, i, ok);
                if (!ok) continue;
                ++selected;
                // The same vector v is passed for every row and overwritten by the next, so a
                // callback that needs the values later has to copy them.
                row(e, i, v, w);
            }
        }
        return selected;
    }
    // Used by Scan to settle its heading before any entry is read. Only the sign of Count matters:
    // an array gives 0 or more even with nothing in the buffers, while a scalar gives -1.
    bool Multiple(TTree *t) {
        // Whether any expression loops on the first entry's layout: leaves of arrays.
        Context c;
        c.entries = t->GetEntries();
        for (const auto &x : vars)
            if (x->Count(c) >= 0) return true;
        return select && select->Count(c) >= 0;
    }
};

// ROOT's nice limits for an axis (THLimitsFinder): n bins over [lo, hi] widened by a tenth,
// with a round width; an integer quantity gets whole-number bins and their number changes.
void roundLimits(Double_t a1, Double_t a2, Int_t nold, Double_t &low, Double_t &high, Int_t &nbins,
                 Double_t &width) {
    Double_t al = std::min(a1, a2), ah = std::max(a1, a2);
    // A range of no width would give a bin width of 0, so it is opened by 1.
    if (al == ah) ah = al + 1;
    Int_t ntemp = std::max(nold, 2);
    for (;;) {
        const Double_t awidth = (ah - al) / ntemp;
        // Written as a negated comparison so that NaN is caught along with infinity. The limits
        // are then used as they came, since no round width can be found.
        if (!(awidth < FLT_MAX) || awidth <= 0) {
            low = al;
            high = ah;
            nbins = nold;
            width = awidth;
            break;
        }
        Int_t jlog = static_cast<Int_t>(std::log10(awidth));
        if (jlog < -200 || jlog > 200) {
            low = 0;
            high = 1;
            width = 0.01;
            nbins = 100;
            return;
        }
        if (awidth <= 1) --jlog;
        // Brings the width to a figure between 1 and 10, then rounds it up to 1, 2, 5 or 10.
        // Example: 0 to 11 in 100 bins gives 0.11, so jlog is -1, the figure 1.1, and the width
        // 0.2. The small subtraction keeps a width that is already round from being pushed to the
        // next step by rounding noise.
        const Double_t sigfig = awidth * std::pow(10.0, -jlog) - 1e-10;
        Double_t round;
        if (sigfig <= 1) round = 1;
        else if (sigfig <= 2) round = 2;
        else if (sigfig <= 5) round = 5;
        else {
            round = 1;
            ++jlog;
        }
        width = round * std::pow(10.0, jlog);
        Double_t alb = al / width;
        // With limits this large compared with the width, the bin numbers below would no longer
        // fit an Int_t, so the limits are left unrounded.
        if (std::fabs(alb) > 1e9) {
            low = al;
            high = ah;
            if (nbins > 10 * nold && nbins > 10000) nbins = nold;
            return;
        }
        // The cast truncates toward zero, so negative limits need one more step down to lie at or
        // below al.
        Int_t lwid = static_cast<Int_t>(alb);
        if (alb < 0) --lwid;
        low = width * lwid;
        // The added 1.00001 carries the upper edge past ah even when ah falls on a bin edge. In
        // the example 11 / 0.2 = 55 becomes 56, so high is 11.2 with 56 bins.
        alb = ah / width + 1.00001;
        Int_t kwid = static_cast<Int_t>(alb);
        if (alb < 0) --kwid;
        high = width * kwid;
        nbins = kwid - lwid;
        if (nold <= 5) {
            if (nold <= 1 && nbins != 1) {
                width *= 2;
                nbins = 1;
            }
            break;
        }
        // Rounding the width up cost exactly half of the bins asked for, so the search is repeated
        // with one more division, which may land on a finer round width.
        if (2 * nbins == nold) {
            ++ntemp;
            continue;
        }
        break;
    }
    const Double_t oldLow = low, oldHigh = high;
    const Int_t oldN = nbins;
    const Double_t atest = width * 0.0001;
    // Takes off an edge bin where the rounded limit lies beyond the range by more than a sliver of
    // the width. In the example 11.2 goes back to 11 with 55 bins. If this leaves nothing, the
    // limits from before are restored.
    if (al - low >= atest) {
        low += width;
        --nbins;
    }
    if (high - ah >= atest) {
        high -= width;
        --nbins;
    }
    if (low >= high) {
        low = oldLow;
        high = oldHigh;
        nbins = oldN;
    }
}

// nbins is passed by value and newbins by reference, so a caller may give the same variable for
// both. For a real quantity the count stays as asked and only the limits change: values from 1 to
// 10 in 100 bins are widened to 0.1 and 10.9 and rounded to an axis from 0.2 to 10.8.
void goodLimits(Int_t nbins, Int_t &newbins, Double_t &xmin, Double_t &xmax, bool isInteger) {
    if (xmin >= xmax) {
        xmin -= 1;
        xmax += 1;
    }
    Double_t dx = 0.1 * (xmax - xmin);
    // For integers the margin is five bins' worth on each side instead of a tenth of the range.
    if (isInteger) dx = 5 * (xmax - xmin) / nbins;
    Double_t umin = xmin - dx, umax = xmax + dx;
    // The margin does not carry the axis across zero when the values are all on one side of it, so
    // a quantity that is never negative starts at 0.
    if (umin < 0 && xmin >= 0) umin = 0;
    if (umax > 0 && xmax <= 0) umax = 0;
    Double_t low, high, width;
    Int_t n = nbins;
    roundLimits(umin, umax, nbins, low, high, n, width);
    if (width <= 0 || width > 1e39) {
        xmin = -1;
        xmax = 1;
    } else {
        xmin = low;
        xmax = high;
    }
    // Moves both limits outward to whole numbers and gives bins a whole width. Values 0 to 9 with
    // 100 bins arrive here as 0 to 9.4, become 0 to 10, and the width 10 / 100 is raised to 1, so
    // the axis has 10 bins.
    if (isInteger) {
        const Int_t ixmin = static_cast<Int_t>(xmin), ixmax = static_cast<Int_t>(xmax);
        const Double_t dxmin = ixmin, dxmax = ixmax;
        xmin = (xmin < 0 && xmin != dxmin) ? dxmin - 1 : dxmin;
        if (xmax > 0 && xmax != dxmax) xmax = dxmax + 1;
        else if (xmax == 0 && xmax == dxmax) xmax = 1;
        else xmax = dxmax;
        if (xmin >= xmax) xmax = xmin + 1;
        Int_t bw = static_cast<Int_t>((xmax - xmin) / nbins);
        if (bw == 0) bw = 1;
        nbins = static_cast<Int_t>((xmax - xmin) / bw);
        // The integer division above may leave part of the range uncovered; one bin is added at
        // the upper end, and below likewise at the lower end, keeping the whole-number width.
        if (xmin + nbins * bw < umax) {
            ++nbins;
            xmax = xmin + nbins * bw;
        }
        if (xmin > umin) {
            ++nbins;
            xmin = xmax - nbins * bw;
        }
    }
    newbins = nbins;
}

// The part after ">>", or the default htemp. keep is set whenever a target is written, and lo
// equal to hi means that the limits are still to be found from the values.
struct Target {
    std::string name = "htemp";
    bool add = false, keep = false;
    Int_t nbins[2] = {0, 0};
    Double_t lo[2] = {0, 0}, hi[2] = {0, 0};
    int given = 0; // binning numbers given
};

// "expr>>name(nx,xlo,xhi,ny,ylo,yhi)", ">>+name": false with a message when malformed.
bool splitTarget(std::string &varexp, Target &t, const char *where) {
    const size_t at = varexp.find(">>");
    if (at == std::string::npos) return true;
    std::string target = trim(varexp.substr(at + 2));
    varexp = varexp.substr(0, at);
    t.keep = true;
    if (!target.empty() && target[0] == '+') {
        t.add = true;
        target = trim(target.substr(1));
    }
    const size_t paren = target.find('(');
    t.name = trim(target.substr(0, paren));
    bool bad = t.name.empty();
    if (paren != std::string::npos && !bad) {
        const size_t close = target.rfind(')');
        if (close == std::string::npos || close < paren || !trim(target.substr(close + 1)).empty()) bad = true;
        else {
            std::string list = target.substr(paren + 1, close - paren - 1);
            double nums[6];
            int n = 0;
            size_t from = 0;
            // Goes round for a seventh item as well, so that too many numbers are refused by the
            // test on n before anything is stored past nums. Empty items are refused too, which
            // covers "()" and a trailing comma.
            while (!bad && from <= list.size() && n < 7) {
                const size_t comma = list.find(',', from);
                const std::string item = trim(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                char *end = nullptr;
                const double v = std::strtod(item.c_str(), &end);
                if (item.empty() || *end || n >= 6) bad = true;
                else nums[n++] = v;
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            // Two or five numbers would give a low limit without its high one. One or four are
            // accepted: the bins are given and the limits of that axis are found from the values.
            if (!bad && (n == 2 || n == 5)) bad = true;
            t.given = n;
            for (int k = 0; !bad && k < n; ++k) {
                // The numbers come in threes per axis: k = 4 gives axis 1 and remainder 1, the low
                // limit of y.
                const int axis = k / 3;
                if (k % 3 == 0) {
                    t.nbins[axis] = static_cast<Int_t>(nums[k]);
                    if (t.nbins[axis] <= 0) bad = true;
                } else if (k % 3 == 1) t.lo[axis] = nums[k];
                else t.hi[axis] = nums[k];
            }
        }
    }
    if (bad) ::Error(where, "cannot read the histogram \"%s\" after \">>\": write >>name, >>+name or >>name(nbins,low,high[,nbins,low,high]); nothing done", target.c_str());
    return !bad;
}

bool contains(const std::string &opt, const char *word) { return opt.find(word) != std::string::npos; }

std::string lower(const char *s) {
    std::string r = s ? s : "";
    for (char &c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// A chain opens the file of the first entry, whose tree the names are looked up in: 1 when
// there is a tree to read, 0 when the chain has no such entry, -1 when its file could not be
// read (said why).
int opened(TTree *t, Long64_t first) {
    if (t->GetTree() == t) return 1;
    // Every file counted first: from here on the chain opens a file only to read it, so that
    // the tree number tells the reader when its tree was replaced.
    if (t->GetEntries() < 0) return -1;
    // Loop starts at the same entry, a negative first counting as 0 in both, so the names are
    // looked up in the tree that is read first.
    const Long64_t local = t->LoadTree(std::max<Long64_t>(first, 0));
    if (local >= 0) return 1;
    return local == -2 ? 0 : -1;
}

// What Draw draws or fills into: a new histogram or one of the current directory's.
Long64_t drawInto(TTree *tree, const std::string &varexp0, const char *selection, Option_t *option,
                  Long64_t nentries, Long64_t firstentry) {
    const char *where = "TTree::Draw";
    std::string varexp = varexp0;
    Target target;
    if (!splitTarget(varexp, target, where)) return -1;
    const std::string opt = lower(option);
    const bool goff = contains(opt, "goff"), same = contains(opt, "same");
    // Has to come before the Query, whose reader takes the tree and its number from what is open
    // at that moment.
    if (const int o = opened(tree, firstentry); o <= 0) return o;
    Query q(tree);
    const std::string sel = selection ? selection : "";
    if (!q.Compile(where, varexp, sel)) return -1;
    const size_t dim = q.vars.size();
    const bool prof = contains(opt, "prof") && dim == 2;
    if (dim == 0) {
        ::Error(where, "no expression to draw; nothing done");
        return -1;
    }
    if (dim > 2) {
        ::Error(where, "\"%s\" has %zu columns: rootlite draws one (x) or two (y:x); nothing done",
                varexp.c_str(), dim);
        return -1;
    }
    // An existing histogram of that name, in the current directory.
    TH1 *old = nullptr;
    // A histogram is reused only if no binning was written with its name; with binning a new one
    // is made instead.
    if (target.keep && target.given == 0) {
        TObject *o = gDirectory ? gDirectory->FindObject(target.name.c_str()) : nullptr;
        old = dynamic_cast<TH1 *>(o);
        if (o && !old) {
            ::Error(where, "\"%s\" in the current directory is a %s, not a histogram; nothing done",
                    target.name.c_str(), o->ClassName());
            return -1;
        }
        if (old) {
            const bool isProf = dynamic_cast<TProfile *>(old) != nullptr;
            const size_t oldDim = isProf ? 2 : static_cast<size_t>(old->GetDimension());
            // An existing profile takes two columns even without the prof option, while a
            // two-dimensional histogram is refused when prof is asked for.
            if (oldDim != dim || (dim == 2 && (isProf != prof) && !isProf)) {
                ::Error(where, "histogram \"%s\" has %zu dimension(s), \"%s\" %zu; nothing done",
                        target.name.c_str(), oldDim, varexp.c_str(), dim);
                return -1;
            }
        }
    }
    // Done only after the expressions have compiled and the columns were checked, so that a
    // mistyped expression does not cost the user the histogram already there.
    if ((!target.keep || target.given > 0) && gDirectory) {
        // As in ROOT, a histogram of the name made anew replaces the directory's (htemp too).
        if (TObject *o = gDirectory->FindObject(target.name.c_str()))
            if (dynamic_cast<TH1 *>(o)) delete o;
    }
    std::string title = trim(varexp);
    if (sel.size() > 1) title += " {" + sel + "}";

    TH1 *h = old;
    // Without the plus the contents are cleared but the binning stays, so refilling needs no
    // search for limits.
    if (h && !target.add) h->Reset();
    // Binning: given, a histogram on the pad for "same", or found from the values.
    Int_t nb[2] = {dim == 2 ? (prof ? 100 : 40) : 100, 40};
    Double_t lo[2] = {target.lo[0], target.lo[1]}, hi[2] = {target.hi[0], target.hi[1]};
    if (target.nbins[0] > 0) nb[0] = target.nbins[0];
    if (target.nbins[1] > 0) nb[1] = target.nbins[1];
    // Takes the binning of the first histogram on the pad, so that what is drawn over it can be
    // compared bin by bin. The limits then count as fixed and the rows are read once.
    if (!h && same && gPad && dim == 1) {
        for (TObject *o : *gPad->GetListOfPrimitives())
            if (auto *ph = dynamic_cast<TH1 *>(o)) {
                nb[0] = ph->GetNbinsX();
                lo[0] = ph->GetXaxis()->GetXmin();
                hi[0] = ph->GetXaxis()->GetXmax();
                break;
            }
    }
    // Axis 0 is x, axis 1 is y (the first column of "y:x").
    NodeP &xs = q.vars[dim - 1];
    // With limits known, the rows can go straight into the histogram in one pass. A profile needs
    // those of x only, having no bins along y.
    const bool fixed = h || (lo[0] < hi[0] && (dim == 1 || prof || lo[1] < hi[1]));
    // Delayed until the limits are final: it captures nb, lo and hi by reference and is called
    // either at once, when they are fixed, or after goodLimits has set them.
    auto make = [&]() {
        if (dim == 1) {
            auto *n = new TH1F(target.name.c_str(), title.c_str(), nb[0], lo[0], hi[0]);
            if (!target.keep) n->GetXaxis()->SetTitle(q.texts[0].c_str());
            if (opt.find('e') != std::string::npos) n->Sumw2(); // ROOT's test, "same" included
            h = n;
        } else if (prof) {
            h = new TProfile(target.name.c_str(), title.c_str(), nb[0], lo[0], hi[0]);
        } else {
            auto *n = new TH2F(target.name.c_str(), title.c_str(), nb[0], lo[0], hi[0], nb[1], lo[1], hi[1]);
            if (!target.keep) {
                n->GetXaxis()->SetTitle(q.texts[1].c_str());
                n->GetYaxis()->SetTitle(q.texts[0].c_str());
                n->SetStats(kFALSE);
            }
            h = n;
        }
        h->SetLineColor(tree->GetLineColor());
        h->SetLineWidth(tree->GetLineWidth());
        h->SetLineStyle(tree->GetLineStyle());
        h->SetFillColor(tree->GetFillColor());
        h->SetFillStyle(tree->GetFillStyle());
        h->SetMarkerStyle(tree->GetMarkerStyle());
        h->SetMarkerColor(tree->GetMarkerColor());
        h->SetMarkerSize(tree->GetMarkerSize());
        if (!target.keep && !goff) {
            // A temporary histogram that is drawn leaves the directory and is marked so that the
            // pad may delete it. With goff nothing is drawn, so it stays in the directory, where
            // it can be found by name.
            h->SetDirectory(nullptr);
            h->SetBit(TObject::kCanDelete);
        }
    };
    auto fill = [&](Long64_t, long long, const std::vector<double> &v, double w) {
        if (dim == 1) h->Fill(v[0], w);
        else h->Fill(v[1], v[0], w);
    };
    Long64_t rows;
    if (fixed) {
        if (!h) make();
        rows = q.Loop(tree, nentries, firstentry, fill);
    } else {
        // The first GetEstimate() values set the limits (ROOT's rule); past them, the limits
        // come from all values and the rows are read again. The values are kept in one block
        // reserved at once, a weight beside them only when a selection gives one, and filled
        // from there in a loop of their own: growing the block and refilling through the row's
        // vector cost as much as the read.
        const size_t estimate = static_cast<size_t>(tree->GetEstimate());
        const bool weighted = q.select != nullptr;
        // Numbers stored per row: the columns in written order, then the weight if there is a
        // selection. For "y:x" with a selection a record is y, x, w.
        const size_t stride = dim + (weighted ? 1 : 0);
        const Long64_t span = std::max<Long64_t>(0, std::min(nentries, tree->GetEntries() - std::max<Long64_t>(0, firstentry)));
        std::vector<double> buf;
        // The span counts entries, while rows may be more when arrays loop, so this is a starting
        // size and the block can still grow. The cap of 2^24 rows keeps a large estimate from
        // claiming memory that few rows would use.
        buf.reserve(std::min({estimate, static_cast<size_t>(span), size_t(1) << 24}) * stride);
        size_t kept = 0;
        bool overflow = false;
        double mn[2] = {DBL_MAX, DBL_MAX}, mx[2] = {-DBL_MAX, -DBL_MAX};
        rows = q.Loop(tree, nentries, firstentry,
                      [&](Long64_t, long long, const std::vector<double> &v, double w) {
                          for (size_t k = 0; k < dim; ++k) {
                              // Turns the column number into the axis number: for two columns,
                              // column 0 is axis 1 (y) and column 1 is axis 0 (x).
                              const size_t axis = dim - 1 - k;
                              mn[axis] = std::min(mn[axis], v[k]);
                              mx[axis] = std::max(mx[axis], v[k]);
                          }
                          // Past the estimate the minimum and maximum above are still kept up,
                          // because the limits must cover every row; only the storing ends.
                          if (overflow) return;
                          if (kept == estimate) {
                              overflow = true;
                              // Swapping with an empty vector gives the memory back at once, where
                              // clear() would hold on to it through the second pass.
                              std::vector<double>().swap(buf);
                              return;
                          }
                          ++kept;
                          buf.insert(buf.end(), v.begin(), v.end());
                          if (weighted) buf.push_back(w);
                      });
        if (rows < 0) {
            ::Error(where, "\"%s\" stopped at an entry that could not be read", varexp0.c_str());
            return -1;
        }
        // With no rows the minimum and maximum still have their starting values, the wrong way
        // round. Zeros let goodLimits open the range to -1 and 1, and an empty histogram is made.
        if (rows == 0) {
            mn[0] = mn[1] = 0;
            mx[0] = mx[1] = 0;
        }
        // Each axis is tested by itself, so limits written for one of them are kept while the
        // other's are found.
        if (!(lo[0] < hi[0])) {
            lo[0] = mn[0];
            hi[0] = mx[0];
            goodLimits(nb[0], nb[0], lo[0], hi[0], xs->integer);
        }
        if (dim == 2 && !prof && !(lo[1] < hi[1])) {
            lo[1] = mn[1];
            hi[1] = mx[1];
            goodLimits(nb[1], nb[1], lo[1], hi[1], q.vars[0]->integer);
        }
        make();
        if (overflow) {
            // The values were not all kept, so the entries are read again, now straight into the
            // histogram. The count of rows comes from this pass.
            rows = q.Loop(tree, nentries, firstentry, fill);
        } else {
            const double *at = buf.data(), *stop = at + buf.size();
            if (dim == 1)
                for (; at < stop; at += stride) h->Fill(at[0], weighted ? at[1] : 1.0);
            else
                for (; at < stop; at += stride) h->Fill(at[1], at[0], weighted ? at[2] : 1.0);
        }
    }
    if (rows < 0) {
        // An entry could not be read (the branch said why): a histogram made here goes; one
        // given keeps what was filled before the failure.
        if (h != old) delete h;
        ::Error(where, "\"%s\" stopped at an entry that could not be read", varexp0.c_str());
        return -1;
    }
    if (!goff) {
        std::string drawOpt = option ? option : "";
        h->Draw(drawOpt.c_str());
    }
    // The number of rows filled, not of entries: one entry with three selected array values adds
    // 3.
    return rows;
}

} // namespace

void TTree::Draw(Option_t *option) {
    // The single argument is taken as the variable expression, with no selection and no drawing
    // option, so t.Draw("x") reaches the full method below.
    Draw(option, "", "");
}

Long64_t TTree::Draw(const char *varexp, const char *selection, Option_t *option,
                     Long64_t nentries, Long64_t firstentry) {
    if (!fReadMode) {
        Error("TTree::Draw", "tree %s is being written; draw it once it is read back from its file",
              GetName());
        return -1;
    }
    return drawInto(this, varexp ? varexp : "", selection, option, nentries, firstentry);
}

Long64_t TTree::Project(const char *hname, const char *varexp, const char *selection,
                        Option_t *option, Long64_t nentries, Long64_t firstentry) {
    // Everything Draw understands after ">>" may hence be in hname, a leading plus or a binning
    // included. A null or empty name leaves nothing after ">>" and is refused by splitTarget.
    const std::string v = std::string(varexp ? varexp : "") + ">>" + (hname ? hname : "");
    const std::string opt = std::string("goff ") + (option ? option : "");
    return Draw(v.c_str(), selection, opt.c_str(), nentries, firstentry);
}

Long64_t TTree::GetEntries(const char *selection) {
    if (!selection || !*selection) return GetEntries();
    if (!fReadMode) {
        Error("TTree::GetEntries", "tree %s is being written; count it once it is read back from its file",
              GetName());
        return -1;
    }
    if (const int o = opened(this, 0); o <= 0) return o;
    Query q(this);
    if (!q.Compile("TTree::GetEntries", "", selection)) return -1;
    q.vars.clear();
    Long64_t last = -1, n = 0;
    const Long64_t rows = q.Loop(this, GetEntries(), 0, [&](Long64_t e, long long, const std::vector<double> &, double) {
        // An array in the selection can pass several times in one entry. The rows of an entry
        // follow each other, so comparing with the last entry seen counts it once: three passing
        // values in entry 4 add 1.
        if (e != last) ++n;
        last = e;
    });
    return rows < 0 ? -1 : n;
}

Long64_t TTree::Scan(const char *varexp, const char *selection, Option_t *,
                     Long64_t nentries, Long64_t firstentry) {
    if (!fReadMode) {
        Error("TTree::Scan", "tree %s is being written; scan it once it is read back from its file",
              GetName());
        return -1;
    }
    if (const int o = opened(this, firstentry); o <= 0) return o;
    std::string v = trim(varexp ? varexp : "");
    if (v.empty() || v == "*") {
        // Every leaf of a basic type.
        v.clear();
        for (TObject *o : *GetTree()->GetListOfLeaves()) {
            const auto *l = static_cast<const TLeaf *>(o);
            // A leaf without a branch is treated as a string, which fails both tests below and so
            // leaves it out.
            const rootlite::EntryKind k = l->GetBranch() ? l->GetBranch()->GetEntryKind() : rootlite::EntryKind::String;
            // Skips types that Bind refuses; a single one of them in the list would make Compile
            // fail and nothing would be printed.
            if ((k == rootlite::EntryKind::LeafList && l->GetDataType() != 0 && l->GetDataType() != 7) ||
                (k == rootlite::EntryKind::Vector && l->GetBranch()->GetVectorType() != 18)) {
                const TBranch *b = l->GetBranch();
                std::string name = l->GetName();
                // With several leaves in the branch the name is written in full, so that it leads
                // to this branch even if another one has a leaf of the same name.
                if (const_cast<TBranch *>(b)->GetListOfLeaves()->GetEntriesFast() > 1)
                    name = std::string(b->GetName()) + "." + name;
                v += (v.empty() ? "" : ":") + name;
            }
        }
    }
    Query q(this);
    if (!q.Compile("TTree::Scan", v, selection ? selection : "")) return -1;
    const bool instances = q.Multiple(this);
    // Twelve stars for each column, the row number and, if shown, the instance. With one plain
    // column that is 24, as wide as the 11 characters of the row cell, the 12 of the value and the
    // closing star.
    std::string stars(12 * (q.vars.size() + 1 + (instances ? 1 : 0)), '*');
    std::printf("%s\n*    Row   ", stars.c_str());
    if (instances) std::printf("* Instance ");
    // The precision in the format cuts longer expressions to nine characters, which keeps the
    // columns in line.
    for (const std::string &t : q.texts) std::printf("* %9.9s ", t.c_str());
    std::printf("*\n%s\n", stars.c_str());
    const Long64_t rows = q.Loop(this, nentries, firstentry, [&](Long64_t e, long long i, const std::vector<double> &val, double) {
        std::printf("* %8lld ", static_cast<long long>(e));
        if (instances) std::printf("* %8lld ", i);
        for (size_t k = 0; k < val.size(); ++k) {
            char cell[64];
            // The values come as doubles; a lone integer leaf or special is converted back, so
            // that a large one is not shown with an exponent.
            if (q.vars[k]->integer) std::snprintf(cell, sizeof cell, "%lld", static_cast<long long>(val[k]));
            else std::snprintf(cell, sizeof cell, "%9.9g", val[k]);
            std::printf("* %9.9s ", cell);
        }
        std::printf("*\n");
    });
    std::printf("%s\n", stars.c_str());
    // After a read error the rows printed so far and the closing line remain, but no total is
    // given and -1 is returned.
    if (rows >= 0) std::printf("==> %lld selected %s\n", static_cast<long long>(rows), rows == 1 ? "entry" : "entries");
    std::fflush(stdout);
    return rows;
}
