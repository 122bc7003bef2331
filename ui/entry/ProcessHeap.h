#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Fixed heap thresholds, so that a big text's buffers are mapped on their own
// and go back to the system when freed (docs/heap.md). Once, before any text.
inline void KeepBigBuffersMapped() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}
