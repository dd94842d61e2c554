#ifndef QUINDLE_TESTS_AllocProbe
#define QUINDLE_TESTS_AllocProbe

// Counts heap allocations (alloc_probe.cpp replaces the global operator new) between its
// construction and the calls of count(), largest() and live().

#include <cstddef>

namespace alloc_probe {
void reset();
std::size_t count();
std::size_t largest();
long live(); // blocks allocated minus blocks freed since reset
} // namespace alloc_probe

class AllocProbe {
  public:
    AllocProbe() { alloc_probe::reset(); }
    std::size_t count() const { return alloc_probe::count(); }
    std::size_t largest() const { return alloc_probe::largest(); }
    long live() const { return alloc_probe::live(); }
};

#endif
