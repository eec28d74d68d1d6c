/*
 * Trims the glibc heap after large frees and advises Linux about buffers about to be filled;
 * elsewhere both calls do nothing.
 */
#include "memory_release.h"

#include <cstdint>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

void release_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void prepare_to_fill(void *data, size_t bytes)
{
#if defined(__linux__)
    constexpr uintptr_t kPage = 4096;
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (!data || bytes < 16 * kPage)
        return;
    // Rounds the start up and the end down to `unit`, a power of two, so the advice covers no
    // neighbouring memory: 0x10000 bytes at 0x1800 in 4 KiB pages give 0x2000 to 0x11000.
    const auto inner = [&](uintptr_t unit) {
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + unit - 1) & ~(unit - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(unit - 1);
        return std::pair(reinterpret_cast<void *>(begin), end > begin ? size_t(end - begin) : size_t(0));
    };
    // Hints: a system that refuses either leaves the memory as it was.
#if defined(MADV_HUGEPAGE)
    if (const auto [begin, length] = inner(kHugePage); length > 0)
        madvise(begin, length, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    // Must follow the huge page advice, which guides how these pages are populated.
    if (const auto [begin, length] = inner(kPage); length > 0)
        madvise(begin, length, MADV_POPULATE_WRITE);
#endif
#else
    (void)data;
    (void)bytes;
#endif
}
