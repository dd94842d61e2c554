#include "SafeOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TempFiles.h"
#include "base/ReplacingFile.h"
#include "detail/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quindle {

namespace {

// The temporary file the signal handler removes; null when there is none. Set and cleared by
// the main thread only, read by the handler.
char *volatile gTemp = nullptr;
// Once a file took its final name: the line the handler prints instead.
char *volatile gDone = nullptr;
volatile std::sig_atomic_t gFileSizeReached = 0;

void on_signal(int sig) {
    char *temp = gTemp;
    char *done = gDone;
    if (temp) ::unlink(temp);
    static const char kLine[] = "Quindle: interrupted by a signal, no ROOT file written\n";
    const ssize_t ignored = !temp && done ? ::write(STDERR_FILENO, done, std::strlen(done))
                                          : ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    // The handler was reset to the default on entry: the signal ends the process once it
    // returns, with the status a shell expects.
    ::raise(sig);
}

// The write that met the limit fails with EFBIG, as a full disk fails with ENOSPC.
void on_file_size(int) {
    gFileSizeReached = 1;
}

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Holds the handled signals back while the temporary file and its name change together.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kSignals)
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &_old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &_old, nullptr); }

  private:
    sigset_t _old;
};

void swap_text(char *volatile &slot, const char *text) {
    char *copy = text ? ::strdup(text) : nullptr;
    char *old = slot;
    slot = copy;
    std::free(old);
}

void set_temp(const std::string &path) {
    swap_text(gDone, nullptr);
    swap_text(gTemp, path.c_str());
}

void clear_temp() {
    swap_text(gTemp, nullptr);
}

std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char kRandom[] = "XXXXXX";
const char kSuffix[] = ".part";

} // namespace

long name_max(const std::string &folder) {
    const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? n : 255;
}

std::string temporary_name(const std::string &final_name, long max) {
    const size_t extra = 1 + (sizeof kRandom - 1) + 1 + (sizeof kSuffix - 1);
    std::string stem = final_name;
    if (static_cast<long>(stem.size() + extra) > max) {
        // As long as the final name, which the folder takes; whole UTF-8 characters only.
        size_t keep = stem.size() > extra ? stem.size() - extra : 0;
        while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
            --keep;
        stem.resize(keep);
    }
    return "." + stem + "." + kRandom + kSuffix;
}

bool SafeOutput::create(const std::string &final_path, std::string &error) {
    discard();
    _removed.clear();
    _final = final_path;
    const std::string folder = folder_of(final_path);
    const std::string pattern = temporary_name(name_of(final_path), name_max(folder));
    // A leftover is a temporary file of this final name that nobody holds: its conversion
    // was killed before it could remove it.
    const size_t random = pattern.size() - (sizeof kRandom - 1) - (sizeof kSuffix - 1);
    _removed = remove_unheld(folder, [&](const std::string &name) {
        return name.size() == pattern.size() && name.compare(0, random, pattern, 0, random) == 0 &&
               name.compare(random + 6, std::string::npos, kSuffix) == 0;
    });
    std::string path = folder + pattern;
    SignalsHeld held;
    const int fd = create_locked(path, static_cast<int>(sizeof kSuffix - 1), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = final_path + " can not be opened for writing (" + std::strerror(errno) + ")";
        return false;
    }
    _temp = path;
    set_temp(_temp);
    // Created 0600; the result gets the mode a new file of this process would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    _sync = ::dup(fd);
    _lock = ::dup(fd);
    if (::fchmod(fd, 0666 & ~mask) != 0 || _sync < 0 || _lock < 0) {
        error = _temp + ": " + std::strerror(errno);
        ::close(fd);
        discard();
        return false;
    }
    _fd = fd;
    return true;
}

void SafeOutput::write_back() {
    if (_flusher.joinable()) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _wanted = true;
        }
        _wake.notify_one();
        return;
    }
    // Errors, if any, show at the fsync.
    if (_sync >= 0) ::sync_file_range(_sync, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void SafeOutput::flush_in_background() {
    if (_sync < 0 || _flusher.joinable()) return;
    _stop = _wanted = false;
    _flusher = std::thread(&SafeOutput::flush_loop, this);
}

void SafeOutput::flush_loop() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _wanted || _stop; });
        if (_stop) return;
        _wanted = false;
        lock.unlock();
        const int rc = ::fdatasync(_sync);
        const int err = errno;
        lock.lock();
        if (rc != 0 && _flush_errno == 0) _flush_errno = err;
    }
}

// A flush asked for but not begun is left to the one at commit.
void SafeOutput::stop_flushing() {
    if (!_flusher.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_one();
    _flusher.join();
}

bool SafeOutput::commit(bool replace, std::string &error) {
    _fd = -1;
    if (_temp.empty() || _sync < 0) {
        error = "no file to commit";
        return false;
    }
    stop_flushing();
    bool synced = ::fsync(_sync) == 0;
    int sync_errno = errno;
    if (synced && _flush_errno != 0) {
        synced = false;
        sync_errno = _flush_errno;
    }
    const bool closed = ::close(_sync) == 0;
    _sync = -1;
    if (!synced || !closed) {
        error = _final + " could not be written completely (" +
                std::strerror(synced ? errno : sync_errno) + ")";
        discard();
        return false;
    }
    SignalsHeld held;
    if (rootlite::RenameInto(_temp, _final, replace) != 0) {
        error = errno == EEXIST ? "the existing " + _final + " is kept"
                                : _final + " could not be given its name (" +
                                      std::strerror(errno) + ")";
        discard();
        return false;
    }
    clear_temp();
    swap_text(gDone, ("Quindle: interrupted by a signal; " + orvella::detail::printable(_final) +
                    " was already complete and in place\n")
                       .c_str());
    _temp.clear();
    ::close(_lock);
    _lock = -1;
    // The new name itself is on the disk only once its folder is.
    rootlite::SyncFolder(_final);
    return true;
}

void SafeOutput::discard() {
    stop_flushing();
    _flush_errno = 0;
    SignalsHeld held;
    if (_sync >= 0) ::close(_sync);
    _sync = -1;
    _fd = -1;
    if (!_temp.empty()) ::unlink(_temp.c_str());
    // Only once the name is gone, so that nobody takes the file for a leftover meanwhile.
    if (_lock >= 0) ::close(_lock);
    _lock = -1;
    _temp.clear();
    clear_temp();
}

void remove_temporary_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
    struct sigaction fsz {};
    fsz.sa_handler = on_file_size;
    sigemptyset(&fsz.sa_mask);
    fsz.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &fsz, nullptr);
}

bool file_size_limit_reached() {
    return gFileSizeReached != 0;
}

} // namespace quindle
