// The keys of a machine with a keyboard, bound to the handheld's raw buttons: the machine's own
// defaults, and the player's from a keys.conf, read the same way wherever the machine keeps it.
#include "platform/key_file.h"

#include <SDL.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/files/files.h"
#include "platform/files/line_reader.h"
#include "platform/platform.h"

// Arrows are the stick (two at once make a diagonal); the keypad has the diagonals too.
// clang-format off
const KeyBinding kKeyboardKeys[] = {
    {SDLK_UP, 0},        {SDLK_LEFT, 2},   {SDLK_DOWN, 4},   {SDLK_RIGHT, 6},
    {SDLK_RETURN, 8},    {SDLK_BACKSPACE, 9},
    {SDLK_l, 10},        {SDLK_r, 11},     {SDLK_a, 12},     {SDLK_b, 13},
    {SDLK_x, 14},        {SDLK_y, 15},
    {SDLK_PLUS, 16},     {SDLK_MINUS, 17}, {SDLK_c, 18},
    // A desktop keyboard's own from here.
    {SDLK_KP8, 0},       {SDLK_KP7, 1},    {SDLK_KP4, 2},    {SDLK_KP1, 3},
    {SDLK_KP2, 4},       {SDLK_KP3, 5},    {SDLK_KP6, 6},    {SDLK_KP9, 7},
    {SDLK_KP_ENTER, 8},  {SDLK_EQUALS, 16}, {SDLK_KP_PLUS, 16}, {SDLK_KP_MINUS, 17}};
// clang-format on
const int kKeyboardKeyCount = sizeof kKeyboardKeys / sizeof kKeyboardKeys[0];
const int kSmallKeyboardKeyCount = 15;

KeyBinding boundKeys[kMaxKeyBindings];
int boundKeyCount = 0;

namespace {

// The handheld's buttons by the names on its case, in raw button order.
const char* const kButtonNames[kRawButtons] = {
    "UP", "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT", "START", "SELECT",
    "L",  "R",      "A",    "B",        "X",    "Y",         "VOLUP", "VOLDOWN", "CLICK"};

struct KeyName {
  const char* name;
  int key;
};

// Keys without a character of their own. A letter, digit or punctuation key is named by its
// character.
const KeyName kKeyNames[] = {{"space", SDLK_SPACE},
                             {"enter", SDLK_RETURN},
                             {"tab", SDLK_TAB},
                             {"escape", SDLK_ESCAPE},
                             {"backspace", SDLK_BACKSPACE},
                             {"up", SDLK_UP},
                             {"down", SDLK_DOWN},
                             {"left", SDLK_LEFT},
                             {"right", SDLK_RIGHT},
                             {"insert", SDLK_INSERT},
                             {"delete", SDLK_DELETE},
                             {"home", SDLK_HOME},
                             {"end", SDLK_END},
                             {"pageup", SDLK_PAGEUP},
                             {"pagedown", SDLK_PAGEDOWN},
                             {"lshift", SDLK_LSHIFT},
                             {"rshift", SDLK_RSHIFT},
                             {"lctrl", SDLK_LCTRL},
                             {"rctrl", SDLK_RCTRL},
                             {"lalt", SDLK_LALT},
                             {"ralt", SDLK_RALT},
                             {"kp0", SDLK_KP0},
                             {"kp1", SDLK_KP1},
                             {"kp2", SDLK_KP2},
                             {"kp3", SDLK_KP3},
                             {"kp4", SDLK_KP4},
                             {"kp5", SDLK_KP5},
                             {"kp6", SDLK_KP6},
                             {"kp7", SDLK_KP7},
                             {"kp8", SDLK_KP8},
                             {"kp9", SDLK_KP9},
                             {"kpenter", SDLK_KP_ENTER},
                             {"kpplus", SDLK_KP_PLUS},
                             {"kpminus", SDLK_KP_MINUS},
                             {"kpperiod", SDLK_KP_PERIOD},
                             {"f1", SDLK_F1},
                             {"f2", SDLK_F2},
                             {"f3", SDLK_F3},
                             {"f4", SDLK_F4},
                             {"f5", SDLK_F5},
                             {"f6", SDLK_F6},
                             {"f7", SDLK_F7},
                             {"f8", SDLK_F8},
                             {"f9", SDLK_F9},
                             {"f10", SDLK_F10},
                             {"f12", SDLK_F12}};
const int kKeyNameCount = sizeof kKeyNames / sizeof kKeyNames[0];

const int kLineBytes = 256;

bool sameWord(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

int buttonNamed(const char* name) {
  for (int b = 0; b < kRawButtons; ++b) {
    if (sameWord(name, kButtonNames[b])) return b;
  }
  return -1;
}

int keyNamed(const char* name) {
  if (name[0] != '\0' && name[1] == '\0') {
    const unsigned char c =
        static_cast<unsigned char>(tolower(static_cast<unsigned char>(name[0])));
    // Such keys' SDL codes are their characters.
    if (isalnum(c) || strchr(",./;'[]\\-=`", c) != NULL) return c;
  }
  for (int i = 0; i < kKeyNameCount; ++i) {
    if (sameWord(name, kKeyNames[i].name)) return kKeyNames[i].key;
  }
  return -1;
}

void dropBindings(int key, int button) {
  int kept = 0;
  for (int i = 0; i < boundKeyCount; ++i) {
    if (boundKeys[i].key == key || boundKeys[i].button == button) continue;
    boundKeys[kept++] = boundKeys[i];
  }
  boundKeyCount = kept;
}

// One line: "BUTTON = KEY [KEY...]". Returns NULL when it was taken, else why not (`why` may
// hold the text).
const char* takeLine(char* line, char* why, int whyBytes, int (*ownKey)(int)) {
  char* hash = strchr(line, '#');
  if (hash != NULL) *hash = '\0';
  const char* separators = " \t\r\n";
  char* equals = strchr(line, '=');
  // "=" is also a key's name: the first one on the line is the separator.
  if (equals == NULL) {
    if (strtok(line, separators) == NULL) return NULL;  // blank or a comment
    return "not BUTTON = KEY";
  }
  *equals = '\0';
  char* name = strtok(line, separators);
  if (name == NULL || strtok(NULL, separators) != NULL) return "not BUTTON = KEY";
  const int button = buttonNamed(name);
  if (button < 0) {
    snprintf(why, static_cast<size_t>(whyBytes), "no button called '%s'", name);
    return why;
  }
  int keys[kMaxKeysPerButton];
  int count = 0;
  for (char* word = strtok(equals + 1, separators); word != NULL; word = strtok(NULL, separators)) {
    const int key = keyNamed(word);
    if (key < 0) {
      snprintf(why, static_cast<size_t>(whyBytes), "no key called '%s'; %s keeps its keys", word,
               kButtonNames[button]);
      return why;
    }
    if (ownKey != NULL && ownKey(key)) {
      snprintf(why, static_cast<size_t>(whyBytes), "'%s' is the game's own key; %s keeps its keys",
               word, kButtonNames[button]);
      return why;
    }
    if (count == kMaxKeysPerButton) {
      snprintf(why, static_cast<size_t>(whyBytes), "more than %d keys; %s keeps its keys",
               kMaxKeysPerButton, kButtonNames[button]);
      return why;
    }
    keys[count++] = key;
  }
  if (count == 0) {
    snprintf(why, static_cast<size_t>(whyBytes), "no key given; %s keeps its keys",
             kButtonNames[button]);
    return why;
  }
  // The button's keys are replaced, and a key it takes leaves any other button.
  dropBindings(-1, button);
  for (int i = 0; i < count; ++i) {
    dropBindings(keys[i], -1);
    boundKeys[boundKeyCount].key = keys[i];
    boundKeys[boundKeyCount].button = button;
    ++boundKeyCount;
  }
  return NULL;
}

}  // namespace

void bindKeys(const KeyBinding* keys, int count) {
  boundKeyCount = 0;
  for (int i = 0; i < count && i < kMaxKeyBindings; ++i) boundKeys[boundKeyCount++] = keys[i];
}

int buttonOfKey(int key) {
  for (int i = 0; i < boundKeyCount; ++i) {
    if (boundKeys[i].key == key) return boundKeys[i].button;
  }
  return -1;
}

int readKeyFile(const char* path, int (*ownKey)(int)) {
  // Read as every file of the game is: a FIFO or a device in its place is no keys file (and is
  // never waited on), and its name may be in any script.
  const int file = openFileToRead(path, NULL);
  if (file < 0) return 0;
  LineReader reader;
  startLines(reader, file);
  char line[kLineBytes];
  char why[kLineBytes];
  int number = 0;
  int bad = 0;
  while (nextLine(reader, line, kLineBytes)) {
    ++number;
    const size_t length = strlen(line);
    if (length == sizeof line - 1 && line[length - 1] != '\n') {
      // The rest of an overlong line is skipped with it.
      int c;
      while ((c = nextByte(reader)) >= 0 && c != '\n') {
      }
      fprintf(stderr, "velmorine: %s:%d: line too long\n", path, number);
      ++bad;
      continue;
    }
    const char* problem = takeLine(line, why, sizeof why, ownKey);
    if (problem != NULL) {
      fprintf(stderr, "velmorine: %s:%d: %s\n", path, number, problem);
      ++bad;
    }
  }
  closeFile(file);
  return bad;
}
