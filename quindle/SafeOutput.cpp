#include "SafeOutput.h"

#include <cerrno>
#include <cstdio> // renameat2
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quindle {

namespace {

// The temporary file the signal handler removes; null when there is none. Set and cleared by
// the main thread only, read by the handler.
char *volatile gTemp = nullptr;

void on_signal(int sig) {
    char *temp = gTemp;
    if (temp) ::unlink(temp);
    static const char kLine[] = "Quindle: interrupted by a signal, no ROOT file written\n";
    const ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)ignored;
    // The handler was reset to the default on entry: the signal ends the process once it
    // returns, with the status a shell expects.
    ::raise(sig);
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

void set_temp(const std::string &path) {
    char *copy = ::strdup(path.c_str());
    char *old = gTemp;
    gTemp = copy;
    std::free(old);
}

void clear_temp() {
    char *old = gTemp;
    gTemp = nullptr;
    std::free(old);
}

std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string name_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool SafeOutput::create(const std::string &final_path, std::string &error) {
    discard();
    _final = final_path;
    const std::string suffix = ".part";
    std::string tmpl = folder_of(final_path) + "." + name_of(final_path) + ".XXXXXX" + suffix;
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    SignalsHeld held;
    const int fd = ::mkostemps(buf.data(), static_cast<int>(suffix.size()), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = final_path + " can not be opened for writing (" + std::strerror(errno) + ")";
        return false;
    }
    _temp = buf.data();
    set_temp(_temp);
    // Created 0600; the result gets the mode a new file of this process would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    _sync = ::dup(fd);
    if (::fchmod(fd, 0666 & ~mask) != 0 || _sync < 0) {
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
    int rc;
    bool linked = false;
    if (replace) {
        rc = ::rename(_temp.c_str(), _final.c_str());
    } else {
        rc = ::renameat2(AT_FDCWD, _temp.c_str(), AT_FDCWD, _final.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // File systems without the flag: a link fails on an existing name too.
            rc = ::link(_temp.c_str(), _final.c_str());
            linked = true;
        }
    }
    if (rc != 0) {
        error = errno == EEXIST ? "the existing " + _final + " is kept"
                                : _final + " could not be given its name (" +
                                      std::strerror(errno) + ")";
        discard();
        return false;
    }
    if (linked) ::unlink(_temp.c_str());
    clear_temp();
    _temp.clear();
    // The new name itself is on the disk only once its folder is.
    const int dir = ::open(folder_of(_final).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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
}

} // namespace quindle
