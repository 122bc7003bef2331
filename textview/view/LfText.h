#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

#include "textmodel/TextModel.h"

namespace textview {

// The text as other programs and assistive technology take it: each line
// break one LF, where the text box holds CR LF. Offsets in this form are
// mapped to the model's units through its line index, so a mapping costs a
// line lookup whatever the text's size.

// A stretch of the text with each CR LF as one LF. A CR cut off from its LF
// at the end of the stretch is a line break too.
[[nodiscard]] QString WithLfLineBreaks(std::u16string_view units);
[[nodiscard]] QString LfSlice(const textmodel::TextModel& text, std::size_t start, std::size_t end);

// The length in LF form, and the mappings. A unit position between CR and
// LF maps to the break's offset; an offset past the end, to the end.
[[nodiscard]] std::size_t LfLength(const textmodel::TextModel& text);
[[nodiscard]] std::size_t ToLfOffset(const textmodel::TextModel& text, std::size_t unit);
[[nodiscard]] std::size_t FromLfOffset(const textmodel::TextModel& text, std::size_t offset);

}  // namespace textview
