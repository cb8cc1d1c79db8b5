// Checks what becomes of a file name, taken from the input after four bytes
// of checksum and cut at its first NUL as a command-line argument would be:
// that creation refuses it exactly when its entry line would not read back
// through the listing reader as that name and checksum, and that the form
// shown on a terminal keeps its length, holds no control characters, stays
// as it is when shown again, and differs from the name only where the name
// holds bytes that could drive a terminal.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "../listing_round_trip.h"
#include "sfv_format.h"
#include "terminal.h"

namespace {

void check(bool holds, const char* rule, std::string_view name)
{
    if (!holds) {
        std::fprintf(stderr, "broken rule: %s (name of %zu bytes)\n", rule, name.size());
        std::abort();
    }
}

bool may_drive_a_terminal(unsigned char byte)
{
    return (byte >= 0x01 && byte <= 0x1F) || (byte >= 0x7F && byte <= 0x9F);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0;
    std::size_t crc_bytes = size < sizeof crc ? size : sizeof crc;
    std::memcpy(&crc, data, crc_bytes);
    std::string_view rest(reinterpret_cast<const char*>(data) + crc_bytes, size - crc_bytes);
    std::string_view name = rest.substr(0, rest.find('\0'));

    bool listable = unlistable_reason(name) == unlistable::none;
    check(entry_line_reads_back(name, crc) == listable, "a name is refused just when its entry line does not read back",
          name);

    std::string shown = terminal_safe(name);
    check(shown.size() == name.size(), "the shown name has one byte for each byte of the name", name);
    check(terminal_safe(shown) == shown, "a shown name shows as itself", name);
    bool touchable = false;
    for (std::size_t at = 0; at < name.size(); ++at) {
        auto byte = static_cast<unsigned char>(name[at]);
        auto shown_byte = static_cast<unsigned char>(shown[at]);
        touchable = touchable || may_drive_a_terminal(byte);
        check(shown_byte == byte || ((may_drive_a_terminal(byte) || byte == 0xC2) && shown_byte == '?'),
              "only bytes that may drive a terminal become \"?\"", name);
        check(!(shown_byte < 0x20 && shown_byte != 0) && shown_byte != 0x7F, "no C0 control or DEL is shown", name);
        check(!(shown_byte == 0xC2 && at + 1 < shown.size() && static_cast<unsigned char>(shown[at + 1]) >= 0x80 &&
                static_cast<unsigned char>(shown[at + 1]) <= 0x9F),
              "no C1 control is shown in its UTF-8 form", name);
    }
    check(touchable || shown == name, "a name without such bytes is shown unchanged", name);
    return 0;
}
