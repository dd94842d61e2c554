#include "file/FileReader.h"

#include "store/Decompress.h"
#include "io/RBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rootlite {

namespace {

// Records larger than this are refused: ROOT itself never writes a key payload above 1 GB.
constexpr Long64_t kMaxRecord = Long64_t(1) << 31;

} // namespace

FileReader::~FileReader() {
    Close();
}

void FileReader::Close() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
}

bool FileReader::ReadAt(Long64_t at, void *dst, size_t n) const {
    if (at < 0 || at > fSize || static_cast<Long64_t>(n) > fSize - at) return false;
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fFd, static_cast<char *>(dst) + done, n - done, at + done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

bool FileReader::Open(const char *path, std::string &error) {
    Close();
    fFd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fFd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        Close();
        return false;
    }
    fSize = st.st_size;
    if (!ParseHeader(error)) {
        Close();
        return false;
    }
    return true;
}

bool FileReader::ParseHeader(std::string &error) {
    uint8_t h[FileHeader::kBegin] = {};
    if (fSize < 64 || !ReadAt(0, h, static_cast<size_t>(std::min<Long64_t>(fSize, FileHeader::kBegin)))) {
        error = "file too short for a ROOT file";
        return false;
    }
    if (!FileHeader::HasMagic(h, sizeof h)) {
        error = "not a ROOT file";
        return false;
    }
    fHeader.Read(h, sizeof h);
    if (fHeader.begin != FileHeader::kBegin) {
        error = "ROOT file header damaged (fBEGIN is not 100)";
        return false;
    }
    // The top directory record is written when the file is created, so it is there even in
    // a file whose writer died; the header's pointers are only final after Close().
    std::string why;
    if (!ReadKey(fHeader.begin, fTopKey, why)) {
        error = "top directory record unreadable: " + why;
        return false;
    }
    // Sizes checked against the file before anything is allocated for them.
    if (fTopKey.nbytes - fTopKey.keylen != fTopKey.objlen || fTopKey.objlen < 0 ||
        fTopKey.objlen > fSize) {
        error = "top directory record damaged";
        return false;
    }
    std::vector<uint8_t> payload(static_cast<size_t>(fTopKey.objlen));
    if (!ReadAt(fHeader.begin + fTopKey.keylen, payload.data(), payload.size())) {
        error = "top directory record damaged";
        return false;
    }
    RBuffer d(payload.data(), payload.size());
    d.String(); // the file's name and title, as the key has them
    d.String();
    if (!d.Ok() || !fTop.Read(d)) {
        error = "top directory record damaged";
        return false;
    }
    fClosed = fHeader.end > fHeader.begin && fHeader.end <= fSize && fTop.seekKeys > 0 &&
              fTop.seekKeys < fSize &&
              fHeader.seekInfo > 0;
    return true;
}

bool FileReader::LengthsFit(Long64_t at, Int_t nbytes, Short_t keylen, std::string &error) const {
    if (nbytes <= 0 || keylen < KeyHeader::kSmallFixed || keylen > nbytes || nbytes > fSize - at) {
        error = "key sizes do not fit the file";
        return false;
    }
    return true;
}

bool FileReader::ReadKey(Long64_t at, KeyHeader &k, std::string &error) const {
    uint8_t fixed[KeyHeader::kLengthsFixed];
    if (!ReadAt(at, fixed, sizeof fixed)) {
        error = "key outside the file";
        return false;
    }
    Int_t nbytes = 0;
    Short_t keylen = 0;
    KeyHeader::ReadLengths(fixed, nbytes, keylen);
    if (!LengthsFit(at, nbytes, keylen, error)) return false;
    std::vector<uint8_t> buf(static_cast<size_t>(keylen));
    if (!ReadAt(at, buf.data(), buf.size())) {
        error = "key outside the file";
        return false;
    }
    RBuffer b(buf.data(), buf.size());
    if (!k.Read(b)) {
        error = "key header damaged";
        return false;
    }
    k.at = at;
    return true;
}

bool FileReader::ReadKeys(const DirectoryHeader &d, std::vector<KeyHeader> &keys,
                          std::string &error) const {
    keys.clear();
    KeyHeader list;
    if (!ReadKey(d.seekKeys, list, error)) {
        error = "keys list unreadable: " + error;
        return false;
    }
    std::vector<uint8_t> payload;
    if (!ReadObject(list, payload, error)) return false;
    RBuffer b(payload.data(), payload.size());
    const Int_t n = b.I32();
    if (n < 0 || static_cast<size_t>(n) > payload.size() / KeyHeader::kSmallFixed) {
        error = "keys list damaged";
        return false;
    }
    keys.reserve(static_cast<size_t>(n));
    for (Int_t i = 0; i < n; ++i) {
        KeyHeader k;
        const size_t start = b.Pos();
        if (!k.Read(b) || k.seekKey <= 0 || k.seekKey >= fSize) {
            error = "keys list damaged";
            return false;
        }
        b.Seek(start + static_cast<size_t>(k.keylen));
        k.at = k.seekKey;
        keys.push_back(std::move(k));
    }
    // Records never share bytes; keys that do would read one record (as large as it may
    // claim) again for each of them.
    std::vector<const KeyHeader *> byPlace;
    byPlace.reserve(keys.size());
    for (const KeyHeader &k : keys) byPlace.push_back(&k);
    std::sort(byPlace.begin(), byPlace.end(),
              [](const KeyHeader *a, const KeyHeader *b) { return a->at < b->at; });
    for (size_t i = 1; i < byPlace.size(); ++i)
        if (byPlace[i - 1]->at + byPlace[i - 1]->nbytes > byPlace[i]->at) {
            error = "keys list damaged: the records of " + byPlace[i - 1]->name + " and " +
                    byPlace[i]->name + " overlap";
            keys.clear();
            return false;
        }
    return true;
}

bool FileReader::ReadObject(const KeyHeader &k, std::vector<uint8_t> &payload,
                            std::string &error) const {
    const Long64_t stored = Long64_t(k.nbytes) - k.keylen;
    if (stored < 0 || k.objlen > kMaxRecord || k.at + k.nbytes > fSize) {
        error = "record of " + k.name + " outside the file";
        return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(stored));
    if (!ReadAt(k.at + k.keylen, raw.data(), raw.size())) {
        error = "record of " + k.name + " outside the file";
        return false;
    }
    return Decompress(k, raw.data(), payload, error);
}

bool FileReader::Decompress(const KeyHeader &k, const uint8_t *stored,
                            std::vector<uint8_t> &payload, std::string &error) const {
    if (k.objlen < 0 || k.objlen > kMaxRecord) {
        error = "record of " + k.name + " outside the file";
        return false;
    }
    if (!DecompressPayload(stored, static_cast<size_t>(k.nbytes - k.keylen),
                           static_cast<size_t>(k.objlen), payload, error)) {
        error = "record of " + k.name + ": " + error;
        return false;
    }
    return true;
}

bool FileReader::ReadRecord(Long64_t at, Int_t nbytes, KeyHeader &k, std::vector<uint8_t> &raw,
                            std::vector<uint8_t> &payload, std::string &error) const {
    payload.clear();
    if (at < 0 || nbytes < KeyHeader::kSmallFixed || at > fSize || nbytes > fSize - at) {
        error = "record of " + std::to_string(nbytes) + " bytes at " + std::to_string(at) +
                " outside the file";
        return false;
    }
    raw.resize(static_cast<size_t>(nbytes));
    if (!ReadAt(at, raw.data(), raw.size())) {
        error = "record at " + std::to_string(at) + " unreadable";
        return false;
    }
    Int_t keyNbytes = 0;
    Short_t keylen = 0;
    KeyHeader::ReadLengths(raw.data(), keyNbytes, keylen);
    if (!LengthsFit(at, keyNbytes, keylen, error)) return false;
    if (keyNbytes != nbytes) {
        error = "its key says " + std::to_string(keyNbytes) + " bytes where " +
                std::to_string(nbytes) + " were expected";
        return false;
    }
    RBuffer b(raw.data(), static_cast<size_t>(keylen));
    if (!k.Read(b)) {
        error = "key header damaged";
        return false;
    }
    k.at = at;
    return Decompress(k, raw.data() + keylen, payload, error);
}

bool FileReader::ReadDirectory(const KeyHeader &k, DirectoryHeader &d, std::string &error) const {
    std::vector<uint8_t> payload;
    if (!ReadObject(k, payload, error)) return false;
    RBuffer b(payload.data(), payload.size());
    if (!d.Read(b)) {
        error = "directory record of " + k.name + " damaged";
        return false;
    }
    return true;
}

std::vector<KeyHeader> FileReader::Recover() const {
    std::vector<KeyHeader> found;
    Long64_t at = fHeader.begin;
    const Long64_t stop = fSize;
    std::string why;
    while (at + KeyHeader::kSmallFixed <= stop) {
        KeyHeader k;
        uint8_t fixed[KeyHeader::kLengthsFixed];
        if (!ReadAt(at, fixed, sizeof fixed)) break;
        Int_t nbytes = 0;
        Short_t keylen = 0;
        KeyHeader::ReadLengths(fixed, nbytes, keylen);
        if (nbytes < 0) { // a gap ROOT left, marked by its negated size
            at += -static_cast<Long64_t>(nbytes);
            continue;
        }
        if (!ReadKey(at, k, why)) break;
        const bool bookkeeping = k.className == "TFile" || k.className == "TBasket" ||
                                 (k.className == "TList" && k.name == "StreamerInfo");
        if (!bookkeeping && k.seekPdir == fHeader.begin) found.push_back(k);
        at += k.nbytes;
    }
    return found;
}

} // namespace rootlite
