// Global operator new replaced for the test program that links this file, to count allocations.
#include "AllocProbe.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t g_count = 0;
std::size_t g_largest = 0;
long g_live = 0; // blocks allocated minus blocks freed

void *allocate(std::size_t n) {
    ++g_count;
    ++g_live;
    if (n > g_largest) g_largest = n;
    void *p = std::malloc(n ? n : 1);
    if (!p) std::abort();
    return p;
}
} // namespace

namespace alloc_probe {
void reset() {
    g_count = g_largest = 0;
    g_live = 0;
}
std::size_t count() {
    return g_count;
}
std::size_t largest() {
    return g_largest;
}
long live() {
    return g_live;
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
namespace {
void release(void *p) {
    if (p) --g_live;
    std::free(p);
}
} // namespace

void operator delete(void *p) noexcept {
    release(p);
}
void operator delete[](void *p) noexcept {
    release(p);
}
void operator delete(void *p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    release(p);
}
