// The installed game: a staging install (DESTDIR) laid out as Debian lays out games, the
// installed program played from another folder with a home of its own, the launcher and
// AppStream files through Debian's validators, and the .deb that CPack builds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets/asset_files.h"
#include "support/game_dir.h"
#include "support/spawn.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Installs the build into dir/stage with the prefix /usr, as a package would.
std::string stagedInstall(const GameDir& dir) {
  const std::string stage = dir.file("stage");
  const int status = shell("DESTDIR=" + quoted(stage) + " " + quoted(VELMORINE_CMAKE) +
                           " --install " + quoted(VELMORINE_BUILD_DIR) + " --prefix /usr > " +
                           quoted(dir.file("install.log")) + " 2>&1");
  EXPECT_EQ(status, 0) << "see " << dir.file("install.log");
  return stage;
}

// Every file under `root` with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> snapshot(
    const fs::path& root) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    files[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
  }
  return files;
}

const char* const kData = "/usr/share/games/velmorine";

}  // namespace

TEST(Install, FollowsTheGamesLayout) {
  GameDir dir;
  const fs::path usr = stagedInstall(dir) + "/usr";
  std::vector<std::string> expected = {
      "games/velmorine",
      "share/applications/velmorine.desktop",
      std::string("share/metainfo/") + VELMORINE_APP_ID + ".metainfo.xml",
      "share/man/man6/velmorine.6.gz",
      "share/doc/velmorine/copyright",
      "share/doc/velmorine/README.md",
      "share/doc/velmorine/desktop.md",
  };
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string s = std::to_string(size);
    expected.push_back("share/icons/hicolor/" + s + "x" + s + "/apps/velmorine.png");
  }
  for (const PictureLayout& p : pictureSpecs())
    expected.push_back("share/games/velmorine/" + std::string(p.path));
  for (const std::string& f : musicFiles()) expected.push_back("share/games/velmorine/" + f);
  for (const std::string& f : effectFiles()) expected.push_back("share/games/velmorine/" + f);
  std::set<std::string> installed;
  for (const auto& e : fs::recursive_directory_iterator(usr)) {
    if (e.is_regular_file()) installed.insert(fs::relative(e.path(), usr).string());
  }
  EXPECT_EQ(installed, std::set<std::string>(expected.begin(), expected.end()));
  EXPECT_EQ(fs::status(usr / "games/velmorine").permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
}

TEST(Install, LauncherAndAppStreamFilesPassDebiansValidators) {
  GameDir dir;
  const std::string share = stagedInstall(dir) + "/usr/share";
  EXPECT_EQ(shell("desktop-file-validate " + quoted(share + "/applications/velmorine.desktop")), 0);
  EXPECT_EQ(shell("appstreamcli validate --no-net " +
                  quoted(share + "/metainfo/" + VELMORINE_APP_ID + ".metainfo.xml")),
            0);
}

// Started from an empty folder with a home of its own, as a menu launcher starts it: every
// sound and the first scenes' pictures come from the installed data, the settings go to the
// player's folder, and nothing else changes anywhere.
TEST(Install, InstalledGamePlaysFromElsewhereAndWritesOnlyToThePlayersFolder) {
  GameDir dir;
  const std::string stage = stagedInstall(dir);
  const std::string data = stage + kData;
  fs::create_directories(dir.file("elsewhere"));
  fs::create_directories(dir.file("home"));
  const auto before = snapshot(stage);

  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  std::map<int, std::string> folders;
  for (const char* sub : {"image", "image/title", "sound/bgm", "sound/se"}) {
    folders[inotify_add_watch(watch, (data + "/" + sub).c_str(), IN_OPEN)] = sub;
  }
  std::set<std::string> opened;
  auto collect = [&] {
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0) opened.insert(folders[event->wd] + "/" + event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
  };

  SpawnedProgram run(stage + "/usr/games/velmorine", {}, dir.file("elsewhere"),
                     {"XDG_DATA_HOME=" + dir.file("xdg"), "HOME=" + dir.file("home")});
  // The title's pictures are loaded once the logo has run its course (about three seconds).
  for (int wait = 0; wait < 3000 && opened.count("image/title/title1.bmp") == 0; ++wait) {
    collect();
    usleep(10000);
  }
  EXPECT_EQ(run.stopWith(SIGTERM), 0);
  collect();
  close(watch);

  for (const std::string& f : musicFiles()) EXPECT_TRUE(opened.count(f)) << f;
  for (const std::string& f : effectFiles()) EXPECT_TRUE(opened.count(f)) << f;
  for (const char* f : {"image/color.bmp", "image/icon.bmp", "image/a_logo.bmp",
                        "image/title/title1.bmp", "image/title/scl.bmp"}) {
    EXPECT_TRUE(opened.count(f)) << f;
  }
  EXPECT_EQ(fs::file_size(dir.file("xdg/velmorine/save/config")), 4096u);
  EXPECT_TRUE(fs::is_directory(dir.file("xdg/velmorine/replay/0")));
  EXPECT_TRUE(before == snapshot(stage)) << "the installed tree must stay as installed";
  EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
  EXPECT_TRUE(fs::is_empty(dir.file("home")));
}

TEST(Install, DebPackageHoldsTheGameAndNamesItsLibraries) {
  GameDir dir;
  ASSERT_EQ(
      shell("cd " + quoted(VELMORINE_BUILD_DIR) + " && " + quoted(VELMORINE_CPACK) + " -G DEB -B " +
            quoted(dir.file("pkg")) + " > " + quoted(dir.file("cpack.log")) + " 2>&1"),
      0)
      << "see " << dir.file("cpack.log");
  const std::string deb = dir.file("pkg/velmorine_1.0.0_amd64.deb");
  ASSERT_TRUE(fs::exists(deb)) << "a .deb named as Debian names them";
  ASSERT_EQ(shell("dpkg-deb --field " + quoted(deb) + " Package Version Section Depends > " +
                  quoted(dir.file("fields.txt")) + " && dpkg-deb --contents " + quoted(deb) +
                  " > " + quoted(dir.file("contents.txt"))),
            0);
  std::ifstream fields(dir.file("fields.txt")), contents(dir.file("contents.txt"));
  const std::string f((std::istreambuf_iterator<char>(fields)), {});
  const std::string c((std::istreambuf_iterator<char>(contents)), {});
  EXPECT_NE(f.find("Package: velmorine"), std::string::npos) << f;
  EXPECT_NE(f.find("Version: 1.0.0"), std::string::npos) << f;
  EXPECT_NE(f.find("Section: games"), std::string::npos) << f;
  EXPECT_NE(f.find("libsdl-mixer1.2"), std::string::npos) << f;
  EXPECT_NE(f.find("libsdl1.2-compat-shim | libsdl1.2debian"), std::string::npos) << f;
  EXPECT_NE(c.find("./usr/games/velmorine"), std::string::npos);
  EXPECT_NE(c.find("./usr/share/games/velmorine/sound/bgm/02.ogg"), std::string::npos);
  EXPECT_NE(c.find("./usr/share/applications/velmorine.desktop"), std::string::npos);
}
