// The emulator that runs the programs built for the target, where they cannot
// run here by themselves (qemu-user, with its options); empty otherwise.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string> EMULATOR = TALLIX_EMULATOR;
