// Which CRC-32 instructions this ARM64 processor has: what the kernels need.
#pragma once

struct arm_features {
    bool crc32 = false; // CRC32B/H/W/X
    bool pmull = false; // the 64-bit carry-less multiply, PMULL and PMULL2
};

arm_features probe_arm_features();
