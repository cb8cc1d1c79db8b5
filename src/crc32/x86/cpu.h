// Which vector instructions this x86-64 processor has and its operating
// system saves across context switches: what the CRC-32 kernels need.
#pragma once

struct x86_features {
    bool sse41_pclmulqdq = false;   // PCLMULQDQ and SSE4.1
    bool avx_pclmulqdq = false;     // PCLMULQDQ and AVX, and the 256-bit registers are saved
    bool avx2_vpclmulqdq = false;   // and the 256-bit registers are saved
    bool avx512_vpclmulqdq = false; // and the 512-bit and mask registers are saved
};

x86_features probe_x86_features();
