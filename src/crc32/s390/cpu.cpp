#include "s390/cpu.h"

#include <sys/auxv.h>

// Linux reports the vector facility only when it saves the vector
// registers, so the auxiliary vector answers both questions.
s390_features probe_s390_features()
{
    s390_features found;
    found.vector_facility = (::getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0;
    return found;
}
