// What the handheld platform shows beyond the seam: where its menu lives and how it finds its
// own directory, so that both can be tried on any machine.
#pragma once

// The device's menu program and the directory it is started in. Tests point them at a stand-in.
extern const char* handheldMenuDir;
extern const char* handheldMenu;

// The directory part of a program's path ("/mnt/sd/velmorine/velmorine" gives
// "/mnt/sd/velmorine", "/velmorine" gives "/"), written to dir. Returns 0, or -1 when the path
// names no directory or the result does not fit in size bytes.
int directoryOf(const char* path, char* dir, int size);

// Makes the directory of a program's path the working directory. Returns 0 on success.
int enterDirectoryOf(const char* programPath);
