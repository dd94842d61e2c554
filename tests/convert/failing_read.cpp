// Preloaded into the tool by the read-error tests: read() on the file named by
// QUINDLE_TEST_FAIL_PATH fails with EIO from its QUINDLE_TEST_FAIL_CALL-th call on (counted
// from 1), as a disk with a bad sector would. Every other read passes through.
//
// With QUINDLE_TEST_FAIL_FLUSH set to a folder, fdatasync() on a file in it fails with EIO
// while fsync() passes, as when the system reports a lost write once, to the first flush that
// asks; each failing call adds a line to the file QUINDLE_TEST_FLUSH_MARK.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {
long calls = 0;

// The path of fd, or false.
bool path_of(int fd, char *target, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t len = readlink(link, target, size - 1);
    if (len <= 0) return false;
    target[len] = '\0';
    return true;
}
} // namespace

extern "C" int fdatasync(int fd) {
    using Sync = int (*)(int);
    static Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
    const char *folder = getenv("QUINDLE_TEST_FAIL_FLUSH");
    char target[4096];
    if (folder && path_of(fd, target, sizeof target) &&
        strncmp(target, folder, strlen(folder)) == 0 && target[strlen(folder)] == '/') {
        if (const char *mark = getenv("QUINDLE_TEST_FLUSH_MARK")) {
            if (FILE *m = fopen(mark, "a")) {
                fputs("failed\n", m);
                fclose(m);
            }
        }
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" ssize_t read(int fd, void *buf, size_t n) {
    using Read = ssize_t (*)(int, void *, size_t);
    static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const char *path = getenv("QUINDLE_TEST_FAIL_PATH");
    const char *at = getenv("QUINDLE_TEST_FAIL_CALL");
    char target[4096];
    if (path && at && path_of(fd, target, sizeof target) && strcmp(target, path) == 0 &&
        ++calls >= atol(at)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buf, n);
}
