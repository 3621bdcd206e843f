// What the rooms of the POSIX machines share beyond the file seam (posix_files.cpp): a buffer
// written whole to a descriptor, and the folder the running program's file is in.
#pragma once

#include <stddef.h>

// Writes all `size` bytes to `fd`, again after an interrupted or short write. Returns 0 once
// every byte is written, else the reason (an errno value; ENOSPC when nothing more goes in).
int writeAll(int fd, const void* bytes, size_t size);

// The directory part of a program's path ("/mnt/sd/velmorine/velmorine" gives
// "/mnt/sd/velmorine", "/velmorine" gives "/"), written to dir. Returns 0, or -1 when the path
// names no directory or the result does not fit in size bytes.
int directoryOf(const char* path, char* dir, int size);

// The folder of the running program's own file, as the system knows it (/proc/self/exe), else
// as `argv0` (NULL: none) names it; a bare name, found on PATH, names no folder. Returns 0, or
// -1 when neither names one that fits in size bytes.
int programFolder(const char* argv0, char* folder, int size);
