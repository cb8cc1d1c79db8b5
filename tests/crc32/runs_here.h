// This processor as the tests see it apart from the program's probe: whether
// it runs each kernel, and which kernel it must get. The sources are the
// test preset, which names the kernel of the processor model that an
// emulator runs (TALLIX_EXPECT_KERNEL), and otherwise what the system
// itself says of the processor: the flags that Linux lists in
// /proc/cpuinfo, which it derives from the processor and from the register
// state it saves, in its own words. One unit per architecture reads them,
// the one that the engine is built for.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel.h"

// Whether this processor runs the kernel of that name; std::nullopt for a
// kernel that the test does not know, or where the system does not say.
std::optional<bool> runs_here(const std::string& kernel);

// Whether the kernel of that name is a portable one, which every processor
// runs; std::nullopt for any other. Each architecture's runs_here ends in it.
std::optional<bool> runs_if_portable(const std::string& kernel);

// The kernels that this architecture's processors may run, those that this
// one should take first coming first.
std::vector<std::string> kernels_by_preference_here();

// The kernel named by the preset, if it names one.
std::optional<std::string> kernel_named_by_preset();

// The kernel that this processor must get among those built: the preset's,
// or else the first by preference that it runs (the portable kernel where
// it runs none); std::nullopt where the system does not say.
std::optional<std::string> kernel_expected_here(std::span<const crc32_kernel_info> built);

// Whether the line of /proc/cpuinfo named field lists every one of the
// flags, its words parted by any of separators; std::nullopt where no line
// has that name, as under an emulator that passes the host's through.
std::optional<bool> cpuinfo_lists(std::string_view field, std::initializer_list<std::string_view> flags,
                                  std::string_view separators = " \t");
