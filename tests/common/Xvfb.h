#ifndef QUINDLE_TESTS_Xvfb
#define QUINDLE_TESTS_Xvfb

#include <csignal>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// An Xvfb server of its own. The server chooses a free display itself and names it on a pipe
// (-displayfd) once it accepts clients: tests running at once never take the same one.
class Xvfb {
  public:
    explicit Xvfb(const char *screen = "800x600x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, should the test die.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten",
                   "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char ch;
        while (pid_ > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(fds[0]);
        if (pid_ <= 0 || number.empty()) {
            stop();
            pid_ = -1;
            return;
        }
        display_ = ":" + number;
    }
    ~Xvfb() { stop(); }
    bool ok() const { return pid_ > 0; }
    const std::string &display() const { return display_; }

  private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    pid_t pid_ = -1;
    std::string display_;
};

#endif
