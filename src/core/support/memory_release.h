#pragma once

/**
 * Gives the memory the process has freed back to the system where the C library keeps it (glibc keeps
 * freed heap pages). Called after a large table is dropped, so that closing a tab lowers the editor's
 * resident size instead of only making room for the next table.
 */
void release_freed_memory();
