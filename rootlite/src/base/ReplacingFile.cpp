#include "base/ReplacingFile.h"

#include <cerrno>
#include <cstdio> // renameat2
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rootlite {

namespace {

const char kSuffix[] = ".part";
const char kRandom[] = ".XXXXXX";

std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string NameOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void SyncFolder(const std::string &path) {
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

int RenameInto(const std::string &from, const std::string &to, bool replace) {
    if (replace) return ::rename(from.c_str(), to.c_str());
    int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // File systems without the flag: a link fails on an existing name too.
        rc = ::link(from.c_str(), to.c_str());
        if (rc == 0) ::unlink(from.c_str());
    }
    return rc;
}

std::string TemporaryNameFor(const std::string &final_path) {
    const std::string folder = FolderOf(final_path);
    std::string name = NameOf(final_path);
    long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (max <= 0) max = NAME_MAX;
    const size_t added = 1 + sizeof kRandom - 1 + sizeof kSuffix - 1;
    // A name near the limit is cut, not refused: the random part keeps it unique.
    if (name.size() + added > static_cast<size_t>(max))
        name.resize(static_cast<size_t>(max) > added ? static_cast<size_t>(max) - added : 0);
    const std::string prefix = final_path.find('/') == std::string::npos ? "" : folder;
    return prefix + "." + name + kRandom + kSuffix;
}

bool ReplacingFile::Create(const std::string &final_path, std::string &error) {
    Discard();
    fFinal = final_path;
    struct stat st;
    bool exists = ::lstat(final_path.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char *target = ::realpath(final_path.c_str(), nullptr)) {
            fFinal = target;
            std::free(target);
        } else {
            // A link to a file not made yet: the file is made where it points.
            char to[PATH_MAX];
            const ssize_t n = ::readlink(final_path.c_str(), to, sizeof to - 1);
            if (n > 0) {
                to[n] = '\0';
                fFinal = to[0] == '/' || final_path.find('/') == std::string::npos
                             ? std::string(to)
                             : FolderOf(final_path) + to;
            }
        }
        exists = ::stat(fFinal.c_str(), &st) == 0;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        error = std::strerror(errno);
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        fFd = ::open(fFinal.c_str(), O_WRONLY | O_CLOEXEC);
        if (fFd < 0) error = std::strerror(errno);
        return fFd >= 0;
    }
    const std::string tmpl = TemporaryNameFor(fFinal);
    std::vector<char> buf;
    int fd = -1;
    // Held locked while written: a converter cleaning up the temporary files of killed writers
    // beside the same name takes only those it can lock. One made and removed by such a cleaner
    // before the lock was taken is made again.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        buf.assign(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        fd = ::mkostemps(buf.data(), static_cast<int>(sizeof kSuffix - 1), O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        struct stat mine {}, named {};
        const bool locked = ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
        if (locked && ::fstat(fd, &mine) == 0 && ::lstat(buf.data(), &named) == 0 &&
            mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            break;
        if (!locked && errno != EAGAIN && errno != EACCES) break; // no such locks here
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        error = "could not make a temporary file beside it";
        return false;
    }
    fTemp = buf.data();
    fFd = fd;
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        const int err = errno;
        error = std::strerror(err);
        Discard();
        errno = err;
        return false;
    }
    return true;
}

bool ReplacingFile::Write(const void *data, size_t len, std::string &error) {
    const char *p = static_cast<const char *>(data);
    while (len > 0) {
        const ssize_t n = ::write(fFd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : ENOSPC);
            return false;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool ReplacingFile::Commit(std::string &error, bool replace) {
    if (fFd < 0) {
        error = "no file open";
        return false;
    }
    const bool direct = fTemp.empty();
    // A device written directly is not flushed: fsync fails on most of them.
    const bool synced = direct || ::fsync(fFd) == 0;
    const int syncErrno = errno;
    const bool closed = ::close(fFd) == 0;
    const int closeErrno = errno;
    fFd = -1;
    if (!synced || !closed) {
        error = std::strerror(!synced ? syncErrno : closeErrno);
        Discard();
        return false;
    }
    if (direct) return true;
    if (RenameInto(fTemp, fFinal, replace) != 0) {
        error = std::strerror(errno);
        Discard();
        return false;
    }
    fTemp.clear();
    // The new name itself is on the disk only once its folder is.
    SyncFolder(fFinal);
    return true;
}

void ReplacingFile::Discard() {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
    if (!fTemp.empty()) ::unlink(fTemp.c_str());
    fTemp.clear();
}

} // namespace rootlite
