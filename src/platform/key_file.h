// The keys that stand for the handheld's raw buttons on a machine with a keyboard (a desktop, an
// OpenDingux handheld, whose built-in buttons arrive as keys): one table, filled with the
// machine's defaults and then with the player's own from a keys.conf.
#pragma once

#include "platform/controls.h"

// A key may stand for one button; a button may have a few keys.
const int kMaxKeysPerButton = 8;
const int kMaxKeyBindings = 19 * kMaxKeysPerButton;
extern KeyBinding boundKeys[kMaxKeyBindings];
extern int boundKeyCount;

// Replaces the table with `count` bindings (the machine's defaults).
void bindKeys(const KeyBinding* keys, int count);
// The raw button a key stands for now, or -1.
int buttonOfKey(int key);
// Reads the player's keys from a file of "BUTTON = KEY [KEY...]" lines (# starts a comment):
// each good line gives the button those keys instead of its own, and takes them from any other
// button. Each bad line is named on stderr, once, and changes nothing; so is a key for which
// `ownKey` (NULL: none) says the machine keeps it for itself. A missing file is no error.
// Returns the number of bad lines.
int readKeyFile(const char* path, int (*ownKey)(int));
