// The floors check (tools/check-floors.sh) on small source trees: an include up a floor and a
// circle inside a folder are each named, and a tree that keeps its floors passes. The game's own
// tree is checked by the Layout.NoIncludeRunsUpAFloor entry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "support/game_dir.h"

namespace {

struct Case {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // path under src/, text
  int status;
  const char* said;  // all of the check's standard error
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class CheckFloors : public ::testing::TestWithParam<Case> {};

TEST_P(CheckFloors, NamesWhatBreaksTheFloorsInItsOwnWords) {
  const Case& c = GetParam();
  GameDir dir;
  for (const auto& [path, text] : c.files) dir.writeText(std::string("src/") + path, text);
  // Messages asked for in German (where the tools' translations are installed): the check must
  // not read a tool's words, which would then come through translated.
  const std::string command = "env -u LC_ALL LANG=C.UTF-8 LANGUAGE=de '" +
                              std::string(VELMORINE_CHECK_FLOORS_PATH) + "' '" + dir.file("src") +
                              "' > /dev/null 2> '" + dir.file("err.txt") + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), c.status);
  EXPECT_EQ(readTextFile(dir.file("err.txt")), c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CheckFloors,
    ::testing::Values(
        Case{"FloorsKept",
             {{"stage/scene.cpp", "#include \"stage/scene.h\"\n#include \"shell/video.h\"\n"},
              {"stage/scene.h", ""},
              {"shell/video.h", "#include \"persist/records.h\"\n"},
              {"persist/records.h", ""}},
             0,
             ""},
        Case{"IncludeUpAFloor",
             {{"persist/records.cpp", "#include \"shell/video.h\"\n"}, {"shell/video.h", ""}},
             1,
             "check-floors: persist/records.cpp includes \"shell/video.h\", which runs up a "
             "floor\n"},
        Case{"CircleInAFolder",
             {{"stage/a.h", "#include \"stage/b.h\"\n"},
              {"stage/b.h", "#include \"stage/c.h\"\n"},
              {"stage/c.h", "#include \"stage/a.h\"\n"}},
             1,
             "check-floors: the files of stage include each other in a circle: a b c\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
