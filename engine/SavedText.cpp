/*
 * Holds one shared text for later reading; a null or missing one reads as empty.
 */
#include <utility>

#include "engine/Engine.h"

namespace engine {

void SavedText::Save(std::shared_ptr<const Text> text) {
    text_ = text ? std::move(text) : std::make_shared<const Text>();
    saved_ = true;
}

const Text& SavedText::Get() const noexcept {
    // Static, so the returned reference outlives the call.
    static const Text kNothing;
    return text_ ? *text_ : kNothing;
}

}  // namespace engine
