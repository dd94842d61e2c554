// Global operator new replaced for the test program that links this file, to count allocations.
#include "AllocProbe.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t g_count = 0;
std::size_t g_largest = 0;

void *allocate(std::size_t n) {
    ++g_count;
    if (n > g_largest) g_largest = n;
    void *p = std::malloc(n ? n : 1);
    if (!p) std::abort();
    return p;
}
} // namespace

namespace alloc_probe {
void reset() {
    g_count = g_largest = 0;
}
std::size_t count() {
    return g_count;
}
std::size_t largest() {
    return g_largest;
}
} // namespace alloc_probe

void *operator new(std::size_t n) {
    return allocate(n);
}
void *operator new[](std::size_t n) {
    return allocate(n);
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    return allocate(n);
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept {
    return allocate(n);
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}
