// Makes large allocations fail, as a cap on the address space makes them
// fail first. The unit tests replace the global operator new with one of
// their own (failing_allocation.cpp), which every allocation of the
// program's library goes through too; it asks the new-handler, as the
// standard one does, when it cannot give memory.
#pragma once

#include <cstddef>

// While one lives, every allocation through operator new of at least
// `bytes` fails; smaller ones, and those after it ends, are served as usual.
class failing_allocations_from {
public:
    explicit failing_allocations_from(std::size_t bytes) noexcept;
    ~failing_allocations_from();
    failing_allocations_from(const failing_allocations_from&) = delete;
    failing_allocations_from& operator=(const failing_allocations_from&) = delete;
};
