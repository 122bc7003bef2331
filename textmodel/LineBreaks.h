#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace textmodel {

// UTF-16 code units, as the text box holds them.
using Units = std::u16string;

// The text box's form: no NUL, every CR directly followed by an LF and every
// LF directly preceded by a CR. Every other unit is kept as it is (NBSP,
// U+2028, U+2029, U+FDD0, U+FDD1, lone surrogates, ZWJ...).
[[nodiscard]] bool IsNormal(std::u16string_view text) noexcept;

// The capacity to give a new buffer of `units` that the text box will take
// over: the room past the text costs nothing until it is used, and spares the
// first key typed into the text a copy of it.
[[nodiscard]] std::size_t WithRoomToType(std::size_t units) noexcept;

// A whole text as the text box takes it: NUL dropped; CR LF, lone CR and lone
// LF each become CR LF; a lone CR or LF at the very end is dropped (a CR LF at
// the end stays).
[[nodiscard]] Units Normalised(std::u16string_view text);
// The same done in place, reusing the buffer when it can.
void Normalise(Units& text);

// Text inserted into the text box (typing, paste, drop): the same rules, except
// that a lone CR or LF at its end becomes CR LF like any other.
[[nodiscard]] Units NormalisedInsert(std::u16string_view text);

}  // namespace textmodel
