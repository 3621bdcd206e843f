// A text file read line by line through the machine's reader (platform/files/files.h), so that it
// is opened as every file of the game is: a regular file only, never waiting on a FIFO or device.
#pragma once

const int kLineReaderBuffer = 256;

struct LineReader {
  int file;  // from openFileToRead
  char buffered[kLineReaderBuffer];
  long have;
  long at;
};

// Starts reading an open file from its beginning.
void startLines(LineReader& reader, int file);
// The next byte, or -1 at the end of the file (or on an error).
int nextByte(LineReader& reader);
// The next piece of the file into `line`, as a line-reading call with a buffer of `bytes` hands
// them out: a line with its newline, or the first bytes - 1 characters of a longer one (the rest
// comes next). Returns 0 at the end of the file.
int nextLine(LineReader& reader, char* line, int bytes);
