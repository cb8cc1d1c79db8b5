// Whether this processor and its system can run the kernel of that name,
// as the test reads it from the processor itself, apart from the program's
// probe; std::nullopt for a kernel that the test does not know. One unit
// per architecture answers, the one that the engine is built for.
#pragma once

#include <optional>
#include <string>

std::optional<bool> runs_here(const std::string& kernel);
