// Whether this IBM Z processor has the vector facility and the operating
// system saves its registers: what the CRC-32 kernel needs.
#pragma once

struct s390_features {
    bool vector_facility = false; // z13 and later, with VGFM
};

s390_features probe_s390_features();
