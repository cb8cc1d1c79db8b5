// The probe in 32-bit state on the processor that runs the program: the
// call that asks the system for the processor's capabilities, those of an
// ARMv8 processor running 32-bit code, which Linux reports in AT_HWCAP2;
// and this build's rows.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "arm/cpu.h"
#include "arm/kernels.h"
#include "dispatch.h"

static_assert(ARM32_HWCAP2_CRC32 == HWCAP2_CRC32);

std::span<const crc32_kernel_row> crc32_native_rows()
{
    return arm32_kernel_rows();
}

crc32_features crc32_native_features()
{
    return arm32_features_from(::getauxval(AT_HWCAP2));
}
