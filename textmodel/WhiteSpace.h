#pragma once

namespace textmodel {

// Unicode's White_Space, every code point of which is one UTF-16 unit: what
// ends a word both for the typing groups of the undo history and for
// Ctrl+arrows, which must agree on where a word ends.
[[nodiscard]] constexpr bool IsSpace(char16_t c) noexcept {
    if (c <= 0xA0) {
        return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
    }
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace textmodel
