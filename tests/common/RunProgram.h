#ifndef QUINDLE_TESTS_RunProgram
#define QUINDLE_TESTS_RunProgram

// Runs a program as a child process: arguments passed as they are (no shell), an optional
// working folder and extra environment; standard output and error are collected.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ProgramResult {
    int status = -1; // exit status, or -1 if the program did not exit normally
    std::string out, err;
};

inline ProgramResult run_program(const std::string &program, const std::vector<std::string> &args,
                                 const std::string &cwd = "",
                                 const std::vector<std::string> &env = {"TZ=UTC"}) {
    ProgramResult r;
    char outTmpl[] = "/tmp/quindle-out-XXXXXX";
    char errTmpl[] = "/tmp/quindle-err-XXXXXX";
    const int outFd = mkstemp(outTmpl);
    const int errFd = mkstemp(errTmpl);
    if (outFd < 0 || errFd < 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    close(outFd);
    close(errFd);
    auto slurp = [](const char *p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    r.out = slurp(outTmpl);
    r.err = slurp(errTmpl);
    unlink(outTmpl);
    unlink(errTmpl);
    return r;
}

#endif
