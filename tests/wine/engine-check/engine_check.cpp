// A link check, never run: the engine and the program's resources linked
// into a Windows program prove that the engine needs nothing POSIX-only. The
// engine's behaviour on Windows is the Windows build's engine_tests, under
// Wine (bash tools/windows.sh --test).
#include "engine/Engine.h"

int main() {
    // What the program calls, so that the linker must find all of it.
    engine::DefaultRandomSource random(engine::ClockSeed());
    const engine::CaseChangeOptions options{};
    const engine::Text text = u"x";
    return static_cast<int>(engine::ChangeCase(text, options, random).size() +
                            engine::ReverseText(text).size());
}
