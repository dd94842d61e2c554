// Preloaded into the tool by the read-error tests: read() on the file named by
// QUINDLE_TEST_FAIL_PATH fails with EIO from its QUINDLE_TEST_FAIL_CALL-th call on (counted
// from 1), as a disk with a bad sector would. Every other read passes through.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {
long calls = 0;
}

extern "C" ssize_t read(int fd, void *buf, size_t n) {
    using Read = ssize_t (*)(int, void *, size_t);
    static Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const char *path = getenv("QUINDLE_TEST_FAIL_PATH");
    const char *at = getenv("QUINDLE_TEST_FAIL_CALL");
    if (path && at) {
        char link[64], target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t len = readlink(link, target, sizeof target - 1);
        if (len > 0) {
            target[len] = '\0';
            if (strcmp(target, path) == 0 && ++calls >= atol(at)) {
                errno = EIO;
                return -1;
            }
        }
    }
    return real(fd, buf, n);
}
