#include "platform/files/line_reader.h"

#include <stddef.h>

#include "platform/files/files.h"

void startLines(LineReader& reader, int file) {
  reader.file = file;
  reader.have = 0;
  reader.at = 0;
}

int nextByte(LineReader& reader) {
  if (reader.at == reader.have) {
    reader.have = readFromFile(reader.file, reader.buffered, sizeof reader.buffered);
    reader.at = 0;
    if (reader.have <= 0) {
      reader.have = 0;
      return -1;
    }
  }
  return static_cast<unsigned char>(reader.buffered[reader.at++]);
}

int nextLine(LineReader& reader, char* line, int bytes) {
  int n = 0;
  while (n < bytes - 1) {
    const int c = nextByte(reader);
    if (c < 0) break;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[n] = '\0';
  return n > 0 ? 1 : 0;
}
