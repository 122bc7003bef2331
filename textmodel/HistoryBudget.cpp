/*
 * Sizes the undo history from the machine's memory: the platform query reports failure as 0, which
 * the sizing step turns into the full cap.
 */
#include "textmodel/HistoryBudget.h"

#include <algorithm>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace textmodel {

std::size_t HistoryBudgetFor(std::uint64_t physicalBytes) noexcept {
    // The cap decides from 2.5 GiB up; 1 GiB gives 107374182 bytes, hence 53687091 units. A tenth
    // of an unknown 0 would leave no history.
    const std::uint64_t bytes =
        physicalBytes == 0 ? kMaxHistoryBytes : std::min(kMaxHistoryBytes, physicalBytes / 10);
    return static_cast<std::size_t>(bytes / sizeof(char16_t));
}

std::uint64_t PhysicalMemoryBytes() noexcept {
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    // The call fails unless the size is set first.
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status) == 0) return 0;
    return status.ullTotalPhys;
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which the casts would make huge.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#else
    return 0;
#endif
}

std::size_t DefaultHistoryBudget() noexcept {
    static const std::size_t budget = HistoryBudgetFor(PhysicalMemoryBytes());
    return budget;
}

}  // namespace textmodel
