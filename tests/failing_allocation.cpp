#include "failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

// 0 while no allocation is to fail.
std::size_t failing_size = 0;

} // namespace

failing_allocations_from::failing_allocations_from(std::size_t bytes) noexcept
{
    failing_size = bytes;
}

failing_allocations_from::~failing_allocations_from()
{
    failing_size = 0;
}

// The forms that the others (the nothrow ones) fall back on in the
// standard library. The array forms are replaced too, since a sanitizer's
// runtime brings array forms of its own that would not come here.
void* operator new(std::size_t size)
{
    for (;;) {
        bool fails = failing_size != 0 && size >= failing_size;
        if (void* memory = fails ? nullptr : std::malloc(size != 0 ? size : 1)) {
            return memory;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}
