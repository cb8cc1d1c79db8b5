// The ARM64 probe on the processor that runs the program: the call that asks
// the system for the processor's capabilities, and this build's rows.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "arm/cpu.h"
#include "arm/kernels.h"
#include "dispatch.h"

static_assert(ARM64_HWCAP_PMULL == HWCAP_PMULL && ARM64_HWCAP_CRC32 == HWCAP_CRC32 && ARM64_HWCAP_SHA3 == HWCAP_SHA3);

std::span<const crc32_kernel_row> crc32_native_rows()
{
    return arm64_kernel_rows();
}

crc32_features crc32_native_features()
{
    return arm64_features_from(::getauxval(AT_HWCAP));
}
