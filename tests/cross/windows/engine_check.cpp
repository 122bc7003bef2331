// Links the engine into a Windows program, so the cross build proves the
// engine needs nothing POSIX-only.
#include "engine/Engine.h"

int main() {
    engine::DefaultRandomSource random(engine::ClockSeed());
    const engine::CaseChangeOptions options{engine::CharScope::Both, engine::ChangeMode::Random,
                                            engine::StartCase::RandomCase, true, true, true,
                                            50.0F, 0.0F, 100.0F, 5.0F};
    const engine::Text text = u"hello world 123";
    const engine::Text changed = engine::ChangeCase(text, options, random);
    return changed.size() == text.size() && engine::ReverseText(engine::ReverseText(text)) == text
               ? 0
               : 1;
}
