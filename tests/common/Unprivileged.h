#ifndef QUINDLE_TESTS_Unprivileged
#define QUINDLE_TESTS_Unprivileged

// Running a program as a user without privileges, for cases where permissions must bite:
// as root, through setpriv as nobody; otherwise the current user is unprivileged already.

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct Unprivileged {
    std::string program;
    std::vector<std::string> args;
};

// The command line that runs program with args without privileges; empty program when
// there is no way to (root without setpriv).
inline Unprivileged unprivileged(const std::string &program, const std::vector<std::string> &args) {
    if (geteuid() != 0) return {program, args};
    if (access("/usr/bin/setpriv", X_OK) != 0) return {};
    Unprivileged u{"/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program}};
    u.args.insert(u.args.end(), args.begin(), args.end());
    return u;
}

// A file nobody but its owner (root, or the unprivileged user) may read: as the current user
// when not root, mode 0 so that even the owner cannot.
inline bool make_unreadable(const std::string &path) {
    return chmod(path.c_str(), geteuid() == 0 ? 0600 : 0) == 0;
}

#endif
