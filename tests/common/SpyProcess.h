/*
 * Forks a child with its three standard streams on pipes and lets a test talk to it line by line.
 * The constructor starts it, send() and line() exchange text, and wait() reaps it and gathers what
 * is left. Standard output goes through one buffer shared by line(), wait() and rest(), while
 * error text piles up separately whenever a method drains it. wait() is called once, since it
 * reaps the child.
 */
#ifndef QUINDLE_TESTS_SpyProcess
#define QUINDLE_TESTS_SpyProcess

// quindle-spy as a child process: commands written to its standard input through a pipe,
// its standard output read line by line as it comes, standard error collected; ended by
// its process id.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

class SpyProcess {
  public:
    SpyProcess(const std::vector<std::string> &args, const std::string &cwd,
               const std::vector<std::string> &env = {}) {
        int in[2], out[2], err[2];
        if (pipe(in) || pipe(out) || pipe(err)) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
            // The child must not keep its own copy of in[1]: standard input would then never reach
            // its end after close_input().
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
                close(fd);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            for (const std::string &e : env)
                putenv(const_cast<char *>(e.c_str()));
            std::vector<char *> argv;
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            // execv needs the null at the end and searches no PATH, so args[0] is the program's
            // path; a relative one is resolved after the chdir to cwd.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // With out[1] still open here, the read loop in wait() would never see the end of output.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~SpyProcess() {
        // A status other than -2 means the child is already reaped, and its id may belong to
        // another process.
        if (pid_ > 0 && status_ == -2) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_, err_})
            if (fd >= 0) close(fd);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void send(const std::string &line) {
        const std::string l = line + "\n";
        if (write(in_, l.data(), l.size()) < 0) {
        }
    }
    void close_input() {
        close(in_);
        in_ = -1;
    }

    // The next line of standard output, or false after seconds without one (or at its end).
    bool line(std::string &out, double seconds = 20) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            // Buffered text is served before the clock is checked: "ab\ncd" yields "ab" and keeps
            // "cd" for later.
            const std::size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                out = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return false;
            drain_err();
            pollfd p{out_, POLLIN, 0};
            // Slices of at most 100 ms let drain_err() run regularly; a child blocked on a full
            // error pipe would print no further line.
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 100))) <= 0) continue;
            char b[4096];
            const ssize_t n = read(out_, b, sizeof b);
            // An unfinished last line stays in the buffer, where rest() shows it.
            if (n <= 0) return false;
            buf_.append(b, static_cast<std::size_t>(n));
        }
    }

    // Waits for the end (killed after seconds); the exit status, or -1.
    int wait(double seconds = 60) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int st = 0;
        for (;;) {
            drain_err();
            const pid_t r = waitpid(pid_, &st, WNOHANG);
            if (r == pid_) break;
            if (std::chrono::steady_clock::now() > until) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &st, 0);
                status_ = -1;
                return -1;
            }
            usleep(10000);
        }
        // Pipes keep their bytes after the writer exits, so both are emptied once more.
        drain_err();
        char b[4096];
        for (ssize_t n; (n = read(out_, b, sizeof b)) > 0;)
            buf_.append(b, static_cast<std::size_t>(n));
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return status_;
    }
    const std::string &err() {
        drain_err();
        return err_text_;
    }
    const std::string &rest() const { return buf_; }

  private:
    void drain_err() {
        pollfd p{err_, POLLIN, 0};
        // The zero timeout keeps this from blocking; a hang-up with no data left ends the loop.
        while (err_ >= 0 && poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char b[4096];
            const ssize_t n = read(err_, b, sizeof b);
            if (n <= 0) break;
            err_text_.append(b, static_cast<std::size_t>(n));
        }
    }
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    // -2 until reaped, then the exit status, or -1 after a signal or timeout.
    int status_ = -2;
    std::string buf_, err_text_;
};

#endif
