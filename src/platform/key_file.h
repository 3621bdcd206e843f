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

// A keyboard's keys for the buttons: first those every keyboard has (the arrows, Enter, Backspace,
// the buttons' letters, + and -, C), then a desktop keyboard's own (the keypad, its diagonals
// among them, and = for + without Shift). A desktop binds all kKeyboardKeyCount of them; a
// handheld's keyboard (or a pad's keys sent by a system tool) the first kSmallKeyboardKeyCount.
extern const KeyBinding kKeyboardKeys[];
extern const int kKeyboardKeyCount;
extern const int kSmallKeyboardKeyCount;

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
