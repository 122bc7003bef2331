/*
 * Draws pseudorandom numbers by stepping a 64-bit counter and hashing it, so any later draw can be
 * computed directly from the current state.
 */
#include <chrono>

#include "engine/Engine.h"

namespace engine {

namespace {

// Being odd, this step takes the state through all 2^64 values before one repeats.
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

constexpr std::uint64_t Mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

DefaultRandomSource::DefaultRandomSource(std::uint64_t seed) : state_(seed) {}

std::uint64_t DefaultRandomSource::NextBits() {
    state_ += kGolden;
    return Mix64(state_);
}

// Writes what the next count calls of NextBits would return, leaving the state alone; Discard then
// consumes them.
void DefaultRandomSource::PeekBatch(std::uint64_t* out, std::size_t count) const noexcept {
    for (std::size_t k = 0; k < count; ++k) out[k] = Mix64(state_ + (k + 1) * kGolden);
}

void DefaultRandomSource::Discard(std::uint64_t draws) noexcept { state_ += draws * kGolden; }

std::int32_t DefaultRandomSource::NextInt(std::int32_t n) {
    // No draw is consumed here.
    if (n <= 0) return 0;
    // Lemire's multiply-and-reject: exactly uniform, and the rejection branch
    // is taken with a chance of at most n / 2^32.
    const auto bound = static_cast<std::uint32_t>(n);
    auto product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(NextBits() >> 32)) * bound;
    // The threshold is below bound, so this test usually spares the division. For n = 6 the
    // threshold is 4, and low halves 0 to 3 are redrawn.
    if (static_cast<std::uint32_t>(product) < bound) {
        const std::uint32_t threshold = (0U - bound) % bound;
        while (static_cast<std::uint32_t>(product) < threshold) {
            product =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(NextBits() >> 32)) * bound;
        }
    }
    return static_cast<std::int32_t>(product >> 32);
}

// 53 bits fit a double exactly, so the largest result is 1 - 2^-53, never 1.
double DefaultRandomSource::NextReal() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

std::uint64_t ClockSeed() {
    const auto wall =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const auto mono =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix64(wall ^ Mix64(mono));
}

}  // namespace engine
