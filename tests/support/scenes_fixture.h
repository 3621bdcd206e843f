// A game directory whose pictures and sounds make each front-end scene recognisable, and
// helpers to start a run from stored settings.
#pragma once

#include <initializer_list>
#include <utility>

#include "support/game_dir.h"
#include "support/runner.h"

// Palette indices the fixture pictures are filled with.
constexpr int kLogoColour = 40;
constexpr int kTitleColour = 50;
constexpr int kBarColour = 60;
constexpr int kSelectColour = 70;

// Writes the front-end pictures, seven music files and nine effects into dir.
void writeFrontEndFixture(const GameDir& dir);

// Writes "save/config": the default settings with the given words changed.
void writeSettings(const GameDir& dir, std::initializer_list<std::pair<int, int>> words);
