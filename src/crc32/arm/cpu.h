// Which CRC-32 instructions this ARM processor has: what the kernels need.
#pragma once

struct arm_features {
    bool crc32 = false; // CRC32B/H/W, and CRC32X on ARM64
    bool pmull = false; // the 64-bit carry-less multiply, PMULL and PMULL2
};

// The features that the system's HWCAP and HWCAP2 words report: ARM64 has
// both in HWCAP; in 32-bit state they are in HWCAP2, and PMULL is left
// out, since no kernel folds with it there.
arm_features arm_features_from(unsigned long hwcap, unsigned long hwcap2);

arm_features probe_arm_features();
