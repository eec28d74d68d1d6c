#pragma once

// Work on large tables split into parts, one thread each.

#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

/** How many parts to split `amount` of work into: one per `part_at_least` of it, at most one per core. */
inline size_t parallel_part_count(size_t amount, size_t part_at_least)
{
    const size_t threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    return std::min(threads, amount / part_at_least + 1);
}

/**
 * Runs `work(i)` for each part index below `count`, the first on this thread and the others each on a
 * thread of its own, and returns once all have ended; an exception thrown by any of them then reaches
 * the caller.
 */
template <typename Work> void for_each_part(size_t count, const Work &work)
{
    std::vector<std::future<void>> others;
    others.reserve(count);
    for (size_t i = 1; i < count; ++i) {
        try {
            others.push_back(std::async(std::launch::async, [&work, i] { work(i); }));
        } catch (const std::system_error &) {
            work(i); // no thread to be had: the work is done here instead
        }
    }
    work(0);
    for (std::future<void> &other : others)
        other.get();
}
