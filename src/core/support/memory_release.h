#pragma once

#include <cstddef>

/**
 * Gives the memory the process has freed back to the system where the C library keeps it (glibc keeps
 * freed heap pages). Called after a large table is dropped, so that closing a tab lowers the editor's
 * resident size instead of only making room for the next table.
 */
void release_freed_memory();

/**
 * Readies the `bytes` from `data` on, memory just allocated that is about to be written whole: the
 * system is asked to back them with huge pages where it can, and to provide them now, in one call, rather
 * than one page fault at a time as they are first written (Linux: MADV_HUGEPAGE, MADV_POPULATE_WRITE).
 * A large table's buffers are read in much faster so. A mere hint: nothing changes when the system
 * cannot, and small ranges are left alone.
 */
void prepare_to_fill(void *data, size_t bytes);
