// How names and paths reach standard output and standard error: exactly as
// they are, unless the stream is a terminal, where the bytes that would
// drive it (move the cursor, clear the screen, set the title) are replaced.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// name with every byte that a terminal acts on written as "?": the C0
// controls 0x01 to 0x1F and DEL, both bytes of each C1 control in its UTF-8
// form (C2 80 to C2 9F), and each byte 0x80 to 0x9F that is not part of a
// well-formed UTF-8 sequence, which a terminal in an 8-bit mode takes for a
// C1 control. Everything else is kept, so the text has as many bytes as
// name and a column count made from name still holds.
[[nodiscard]] std::string terminal_safe(std::string_view name);

// What to write for a name or path on stream (standard output or standard
// error): terminal_safe(name) when that stream is a terminal, otherwise name
// unchanged, so that files and pipes get the exact bytes.
[[nodiscard]] std::string shown_name(std::FILE* stream, std::string_view name);

// What shown_name gives, without a copy where stream is no terminal: name
// itself then, otherwise its terminal-safe form, written into storage,
// whose capacity serves the lines written once for every file.
[[nodiscard]] std::string_view name_as_shown(std::FILE* stream, std::string_view name, std::string& storage);
