// Tests that cap the address space to make memory run out.
#pragma once

#include <string>

#include "emulator.h"

// Why such a cap cannot show here what those tests look for; empty where
// it can.
inline std::string why_memory_caps_cannot_bind()
{
#ifdef __SANITIZE_ADDRESS__
    return "AddressSanitizer reserves far more address space than these caps allow, and its allocator reports "
           "running out of memory itself";
#else
    if (!EMULATOR.empty()) {
        return "the cap on the address space would bind the emulator, which shares it";
    }
    return "";
#endif
}
