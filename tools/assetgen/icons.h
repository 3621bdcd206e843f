// The game's icon for desktops: the launcher's PNGs in every size and the window's own picture.
#pragma once

#include <filesystem>
#include <vector>

#include "canvas.h"

// The sizes of the launcher icons (square, in pixels).
const std::vector<int>& iconSizes();

// Writes hicolor/NxN/apps/velmorine.png for every size under dir, and velmorine.ico, the same
// pictures in one Windows icon.
void writeIcons(const std::filesystem::path& dir);

// The browser page's icons under dir: icon-192.png and icon-512.png, icon-maskable-512.png for
// launchers that cut icons to their own shape, and favicon.ico.
void writeWebIcons(const std::filesystem::path& dir);

// The window's icon: 64x64 in the game's palette, index 0 transparent.
constexpr int kWindowIcon = 64;
Canvas windowIcon();
