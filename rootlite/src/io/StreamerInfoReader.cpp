#include "io/StreamerInfoReader.h"

#include "io/RBuffer.h"

namespace rootlite {

namespace {

constexpr UInt_t kIsReferenced = 0x10;
constexpr int kMaxElements = 100000;

void ReadNamed(RBuffer &b, std::string &name, std::string &title) {
    RBuffer::Object o = b.ReadVersion();
    UInt_t id, bits;
    ReadTObjectPart(b, id, bits);
    name = b.String();
    title = b.String();
    b.Finish(o);
}

bool ReadElement(RBuffer &b, const std::string &cls, FileElement &e) {
    e.elementClass = cls;
    RBuffer::Object outer = b.ReadVersion();
    // A std::string member's element wraps a whole TStreamerSTL.
    const bool stlString = cls == "TStreamerSTLstring";
    RBuffer::Object stl;
    if (stlString) stl = b.ReadVersion();
    RBuffer::Object base = b.ReadVersion(); // TStreamerElement
    ReadNamed(b, e.name, e.title);
    e.type = b.I32();
    e.size = b.I32();
    e.arrayLength = b.I32();
    e.arrayDim = b.I32();
    if (base.version == 1) {
        e.maxIndex[0] = b.I32(); // one dimension only in the first version
    } else {
        for (Int_t &m : e.maxIndex) m = b.I32();
    }
    e.typeName = b.String();
    b.Finish(base);
    if (cls == "TStreamerBase") {
        if (outer.version > 2) e.baseVersion = b.I32();
    } else if (cls == "TStreamerBasicPointer" || cls == "TStreamerLoop") {
        e.countVersion = b.I32();
        e.countName = b.String();
        e.countClass = b.String();
    } else if (cls == "TStreamerSTL" || stlString) {
        e.stlType = b.I32();
        e.ctype = b.I32();
        if (stlString) b.Finish(stl);
    }
    b.Finish(outer);
    return b.Ok();
}

bool ReadInfo(RBuffer &b, FileClassInfo &info) {
    RBuffer::Object o = b.ReadVersion();
    std::string title;
    ReadNamed(b, info.name, title);
    info.checksum = b.U32();
    info.version = b.I32();
    RBuffer::Pointer arr = b.ReadPointer();
    if (arr.kind == RBuffer::Pointer::kObject) {
        RBuffer::Object ao = b.ReadVersion();
        UInt_t id, bits;
        ReadTObjectPart(b, id, bits);
        b.String();
        const Int_t n = b.I32();
        b.I32(); // lower bound
        if (n < 0 || n > kMaxElements || static_cast<size_t>(n) > b.Left() / 4) {
            b.Fail("element list damaged");
            return false;
        }
        for (Int_t i = 0; i < n && b.Ok(); ++i) {
            RBuffer::Pointer ep = b.ReadPointer();
            if (ep.kind != RBuffer::Pointer::kObject) continue;
            FileElement e;
            ReadElement(b, ep.className, e);
            b.Seek(ep.end);
            info.elements.push_back(std::move(e));
        }
        b.Finish(ao);
        b.Seek(arr.end);
    }
    b.Finish(o);
    return b.Ok();
}

// A listOfRules: a TList of TObjStrings.
void ReadRules(RBuffer &b, std::vector<std::string> &rules) {
    RBuffer::Object o = b.ReadVersion();
    UInt_t id, bits;
    ReadTObjectPart(b, id, bits);
    if (b.String() != "listOfRules") return;
    const Int_t n = b.I32();
    for (Int_t i = 0; i < n && b.Ok() && b.Left() > 0; ++i) {
        RBuffer::Pointer p = b.ReadPointer();
        if (p.kind != RBuffer::Pointer::kObject) break;
        if (p.className == "TObjString") {
            RBuffer::Object so = b.ReadVersion();
            ReadTObjectPart(b, id, bits);
            std::string rule = b.String();
            b.Finish(so);
            if (b.Ok()) rules.push_back(std::move(rule));
        }
        b.Seek(p.end);
        const uint8_t optLen = b.U8();
        b.Skip(optLen == 255 ? static_cast<size_t>(b.U32()) : optLen);
    }
    b.Finish(o);
}

} // namespace

void ReadTObjectPart(RBuffer &b, UInt_t &uniqueID, UInt_t &bits) {
    RBuffer::Object o = b.ReadVersion();
    uniqueID = b.U32();
    bits = b.U32();
    if (bits & kIsReferenced) b.U16();
    (void)o;
}

bool FileStreamerInfos::Parse(const uint8_t *payload, size_t n, uint32_t keylen, std::string &error) {
    RBuffer b(payload, n, keylen);
    RBuffer::Object list = b.ReadVersion();
    UInt_t id, bits;
    ReadTObjectPart(b, id, bits);
    b.String();
    const Int_t count = b.I32();
    if (count < 0 || static_cast<size_t>(count) > n / 4) {
        error = "StreamerInfo list damaged";
        return false;
    }
    for (Int_t i = 0; i < count && b.Ok(); ++i) {
        RBuffer::Pointer p = b.ReadPointer();
        if (p.kind == RBuffer::Pointer::kObject) {
            if (p.className == "TStreamerInfo") {
                FileClassInfo info;
                if (ReadInfo(b, info)) {
                    fIndex[{info.name, info.version}] = fInfos.size();
                    fInfos.push_back(std::move(info));
                }
            }
            else if (p.className == "TList")
                ReadRules(b, fRules);
            b.Seek(p.end); // anything else is passed over
        }
        const uint8_t optLen = b.U8();
        b.Skip(optLen == 255 ? static_cast<size_t>(b.U32()) : optLen);
    }
    b.Finish(list);
    if (!b.Ok()) {
        error = "StreamerInfo record damaged: " + b.Error();
        return false;
    }
    return true;
}

const FileClassInfo *FileStreamerInfos::Find(const std::string &name, Int_t version) const {
    auto it = fIndex.find({name, version});
    return it == fIndex.end() ? nullptr : &fInfos[it->second];
}

const FileClassInfo *FileStreamerInfos::FindByChecksum(const std::string &name, UInt_t checksum) const {
    for (const FileClassInfo &i : fInfos)
        if (i.name == name && i.checksum == checksum) return &i;
    return nullptr;
}

} // namespace rootlite
