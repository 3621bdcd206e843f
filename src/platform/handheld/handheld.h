// What the handheld platform shows beyond the seam: where its menu lives and how it finds its
// own directory, so that both can be tried on any machine.
#pragma once

// How it finds that directory (directoryOf, programFolder), as every POSIX machine does.
#include "platform/files/posix_files.h"

// The device's menu program and the directory it is started in. Tests point them at a stand-in.
extern const char* handheldMenuDir;
extern const char* handheldMenu;

// Makes the directory of a program's path the working directory. Returns 0 on success.
int enterDirectoryOf(const char* programPath);
