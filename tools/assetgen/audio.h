// The game's music loops and effects: synthesised from note lists and encoded to files.
#pragma once

#include <filesystem>

// Writes sound/bgm/01.ogg ... 07.ogg and the nine effects of sound/se/ under dir.
void writeSounds(const std::filesystem::path& dir);
