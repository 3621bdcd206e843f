// The command line's answers: --records and --share print and end, --replay is read before
// the game starts.
#include "program/answers/answers.h"

#include <errno.h>
#include <stdint.h>

#include <cstdio>
#include <cstring>

#include "persist/records.h"
#include "persist/replay_link.h"
#include "persist/settings.h"
#include "platform/files/files.h"
#include "platform/platform.h"
#include "stage/stage_record.h"

namespace {

// The one stage's world and room, where its record and its replay file are kept.
const int kStageWorld = 0;
const int kStageRoom = 0;

// Kept for the program's life, for a machine that asks while the game plays.
int32_t sharedReplay[kReplayWords];
char sharedCode[kReplayCodeMaxChars + 1];

// The stage's record as the settings file holds it, or kNoRecordYet; what stands in the way is
// said on `to` after `lead`, naming the file. The game itself takes any regular file of the
// settings' size for its settings, so only a record no game can set is refused here.
int savedRecord(std::FILE* to, const char* lead) {
  if (platform.savesMissing != 0) return kNoRecordYet;
  const int file = openFileToRead(kSettingsFile, NULL);
  if (file == kNotARegularFile) {
    std::fprintf(to, "%s%s is not a regular file: the game reads no records from it.\n", lead,
                 kSettingsFile);
    return kNoRecordYet;
  }
  if (file < 0) {
    // Missing: nothing was ever stored, as before a first game.
    if (errno != ENOENT) {
      std::fprintf(to, "%scannot read %s (%s): the game reads no records from it.\n", lead,
                   kSettingsFile, std::strerror(errno));
    }
    return kNoRecordYet;
  }
  closeFile(file);
  if (loadSettings(kSettingsFile) != 0) {
    std::fprintf(to, "%s%s is damaged: the game will start it anew, without records.\n", lead,
                 kSettingsFile);
    return kNoRecordYet;
  }
  const int record = stageRecord(kStageRoom);
  // A record only ever falls from the one every stage starts at, and no game scores below 0.
  if (record < 0 || record > kNoRecordYet) {
    std::fprintf(to,
                 "%s%s holds %d as stage 1's record, a score no game makes: it is not the "
                 "game's settings.\n",
                 lead, kSettingsFile, record);
    return kNoRecordYet;
  }
  return record;
}

}  // namespace

const char* storedRecordCode() {
  char path[kPathBufferBytes];
  replayFilePath(kStageWorld, kStageRoom, path, sizeof path);
  char why[256];
  if (readReplayFileInto(path, sharedReplay, why, sizeof why) != 0) return NULL;
  if (encodeReplayCodeOf(sharedReplay, kStageWorld, kStageRoom, sharedCode, sizeof sharedCode) <
      0) {
    return NULL;
  }
  return sharedCode;
}

int prepareReplay(const char* program, const char* path) {
  char why[256];
  // An empty name is no file: a script whose variable was empty meant some replay, not none.
  if (path[0] == '\0') {
    std::fprintf(stderr, "%s: --replay names nothing (an empty argument)\n", program);
    return 0;
  }
  // A link, or its bare code, stands for the file it was made from; a file of that name wins.
  if (!isRegularFile(path) && looksLikeReplayLink(path)) {
    int world = 0;
    int room = 0;
    if (decodeReplayLink(path, &world, &room, why, sizeof why) != 0) {
      std::fprintf(stderr, "%s: this link is damaged: %s\n", program, why);
      return 0;
    }
    if (world != kStageWorld || room != kStageRoom) {
      std::fprintf(stderr,
                   "%s: this link is damaged: it names stage %d-%d, and this game has one\n",
                   program, world, room);
      return 0;
    }
    replayPlayback = 1;
    return 1;
  }
  if (readReplayFile(path, why, sizeof why) != 0) {
    std::fprintf(stderr, "%s: cannot play replay %s: %s\n", program, path, why);
    return 0;
  }
  replayPlayback = 1;
  return 1;
}

int printShareLinks(const char* program, const char* file, const char* page) {
  char kept[kPathBufferBytes];
  replayFilePath(kStageWorld, kStageRoom, kept, sizeof kept);
  char why[256];
  if (file == NULL) {
    char lead[64];
    std::snprintf(lead, sizeof lead, "%s: ", program);
    if (savedRecord(stderr, lead) >= kNoRecordYet) {
      std::fprintf(stderr, "%s: stage 1 has no record yet to share\n", program);
      return 1;
    }
    if (readReplayFile(kept, why, sizeof why) != 0) {
      std::fprintf(stderr, "%s: stage 1's record has no replay to share (%s: %s)\n", program, kept,
                   why);
      return 1;
    }
  } else if (file[0] == '\0') {
    std::fprintf(stderr, "%s: --share names nothing (an empty argument)\n", program);
    return 2;
  } else if (readReplayFile(file, why, sizeof why) != 0) {
    std::fprintf(stderr, "%s: cannot share replay %s: %s\n", program, file, why);
    return 2;
  }
  static char code[kReplayCodeMaxChars + 1];
  if (encodeReplayCode(kStageWorld, kStageRoom, code, sizeof code) < 0) {
    std::fprintf(stderr, "%s: the replay's link would be too long\n", program);
    return 2;
  }
  const char* stage = file != NULL ? "" : "stage 1: ";
  if (page != NULL && page[0] != '\0') {
    std::printf("%s%s#r=%s\n", stage, page, code);
    return 0;
  }
  // A link to a page that is not there would reach nobody; the code plays wherever the game does.
  std::printf("%s%s\n", stage, code);
  std::fprintf(stderr,
               "%s: no page is named for links, so that is the game's code alone: "
               "velmorine --replay CODE plays it, and the page's address followed by #r=CODE is "
               "its link (--page URL prints the link)\n",
               program);
  return 0;
}

int printRecords() {
  const int record = savedRecord(stdout, "");
  if (record >= kNoRecordYet) {
    std::printf("stage 1: no record yet\n");
    return 0;
  }
  char replay[kPathBufferBytes];
  replayFilePath(kStageWorld, kStageRoom, replay, sizeof replay);
  char why[256];
  if (readReplayFile(replay, why, sizeof why) == 0) {
    std::printf("stage 1: record %d in %s, its game kept in %s\n", record, kSettingsFile, replay);
  } else {
    std::printf("stage 1: record %d in %s, no replay (%s: %s)\n", record, kSettingsFile, replay,
                why);
  }
  return 0;
}

int answerCommandLine(const char* program, int argc, char** argv) {
  const char* page = kDefaultPageAddress;
  for (int i = 1; i < argc; ++i) {
    // Both forms the desktop's options take.
    if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) page = argv[i + 1];
    if (std::strncmp(argv[i], "--page=", 7) == 0) page = argv[i] + 7;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--records") == 0) return printRecords();
    if (std::strcmp(argv[i], "--share") == 0) {
      return printShareLinks(program, i + 1 < argc && argv[i + 1][0] != '-' ? argv[i + 1] : NULL,
                             page);
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--replay") != 0) continue;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: --replay needs a file\n", program);
      return 2;
    }
    // Checked before anything starts: a file that cannot be played ends the program untouched.
    if (prepareReplay(program, argv[++i]) == 0) return 2;
  }
  return -1;
}
