// x86, 64- and 32-bit: the flags of /proc/cpuinfo, where Linux drops those
// of the instructions whose registers it does not save (AVX without the YMM
// state, AVX-512F without the ZMM and mask state). Each kernel needs every
// instruction set that it is compiled for: PCLMULQDQ and SSE4.1, which
// bring SSE2 to SSSE3 ("pni" is SSE3), AVX, AVX2 and VPCLMULQDQ, AVX-512F,
// which brings AVX2, and AVX-512VL.
#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "vpclmulqdq_avx512") {
        return cpuinfo_lists("flags", {"sse2", "pni", "ssse3", "sse4_1", "pclmulqdq", "avx", "avx2", "avx512f",
                                       "avx512vl", "vpclmulqdq"});
    }
    if (kernel == "vpclmulqdq_avx2") {
        return cpuinfo_lists("flags", {"sse2", "pni", "ssse3", "sse4_1", "pclmulqdq", "avx", "avx2", "vpclmulqdq"});
    }
    if (kernel == "pclmulqdq_avx") {
        return cpuinfo_lists("flags", {"sse2", "pni", "ssse3", "sse4_1", "pclmulqdq", "avx"});
    }
    if (kernel == "pclmulqdq") {
        return cpuinfo_lists("flags", {"sse2", "pni", "ssse3", "sse4_1", "pclmulqdq"});
    }
    return runs_if_portable(kernel);
}

// The widest vectors first.
std::vector<std::string> kernels_by_preference_here()
{
    return {"vpclmulqdq_avx512", "vpclmulqdq_avx2", "pclmulqdq_avx", "pclmulqdq"};
}
