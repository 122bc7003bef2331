#pragma once

#include <cstddef>
#include <cstdint>

namespace textmodel {

// The units of text the undo history keeps by default on a machine of
// `physicalBytes` of memory: the smaller of kMaxHistoryBytes and a tenth of
// the memory, two bytes a unit; kMaxHistoryBytes when the memory is unknown (0).
inline constexpr std::uint64_t kMaxHistoryBytes = std::uint64_t{256} << 20;
[[nodiscard]] std::size_t HistoryBudgetFor(std::uint64_t physicalBytes) noexcept;
// This machine's physical memory in bytes, 0 when it cannot be told.
[[nodiscard]] std::uint64_t PhysicalMemoryBytes() noexcept;
// HistoryBudgetFor(PhysicalMemoryBytes()), read once.
[[nodiscard]] std::size_t DefaultHistoryBudget() noexcept;

}  // namespace textmodel
