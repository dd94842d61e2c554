#ifndef ROOTLITE_BASE_REPLACINGFILE_H
#define ROOTLITE_BASE_REPLACINGFILE_H

// A file written beside its final name, under a temporary one in the same folder
// (".NAME.XXXXXX.part", the name cut so that it stays within the folder's limit), and renamed
// over the final name only once it is complete and on the disk: a full disk, an error or a
// crash leaves whatever stood under the final name as it was. The new file takes the mode of
// the file it replaces (a new one that of a file this process makes). A final name that is a
// link is followed, so the file it points to is the one replaced. A final name that is not a
// regular file (a device, a pipe) is written directly: it cannot be replaced by a rename.

#include <string>

namespace rootlite {

class ReplacingFile {
  public:
    ReplacingFile() = default;
    ~ReplacingFile() { Discard(); }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Opens the file to write; false with the reason (strerror's text) in error and errno
    // set. A final name that is a folder is refused.
    bool Create(const std::string &final_path, std::string &error);
    int Fd() const { return fFd; }
    // The name written into: the temporary one, or the final one when written directly.
    const std::string &Path() const { return fTemp.empty() ? fFinal : fTemp; }
    // Writes all of len bytes; false with the reason.
    bool Write(const void *data, size_t len, std::string &error);
    // Flushes the file to the disk, closes it and gives it the final name; false with the
    // reason, and then the temporary file is gone and the final name untouched. With replace
    // false a file that took the final name meanwhile is kept (and the commit fails).
    bool Commit(std::string &error, bool replace = true);
    // Closes and removes the temporary file, if any.
    void Discard();

  private:
    std::string fFinal, fTemp;
    int fFd = -1;
};

// The temporary name for final_path: beside it, within the folder's name length limit.
std::string TemporaryNameFor(const std::string &final_path);

// Gives the file at from the name to in one step: over a file already there when replace,
// else never (failing with EEXIST), by a link and an unlink where the file system knows no
// RENAME_NOREPLACE. 0, or -1 with errno set. Rootlite's files, Quindle's and the campaign's.
int RenameInto(const std::string &from, const std::string &to, bool replace);

// Flushes the folder holding path, so that a name just given is on the disk too.
void SyncFolder(const std::string &path);

} // namespace rootlite

#endif
