// The path test of the file commands, on a real folder tree with links in and out of the home folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/path_scope.h"

namespace fs = std::filesystem;
using brivel::shell::AllowedFiles;
using brivel::shell::FsScope;
using brivel::shell::PathScopePatterns;
using brivel::shell::WriteTarget;
using brivel::shell::escapedForMessage;
using brivel::shell::pickedFileTarget;

namespace {

const PathScopePatterns kHomeScope{{"$HOME/*", "$HOME/**/*"}, {}};

// root/home/user is the home folder; root/home/user2, root/home/username are its neighbours;
// root/outside lies elsewhere.
class Tree {
 public:
  // Builds a fresh tree under a unique temporary folder, where each link probes one way of staying
  // inside or leaving the home folder; dangling.stl points at root/outside/new.stl, which is never
  // created.
  Tree() {
    char pattern[] = "/tmp/brivel-scope-XXXXXX";
    // The temporary folder is made canonical so that root and home are the resolved spellings the
    // expected open paths are compared against.
    root = fs::canonical(::mkdtemp(pattern)).string();
    home = root + "/home/user";
    for (const char* dir : {"/home/user/sub", "/home/user/.ssh", "/home/user2", "/home/username", "/outside"}) {
      fs::create_directories(root + dir);
    }
    std::ofstream(home + "/sub/real.stl") << "x";
    std::ofstream(root + "/outside/target.stl") << "x";
    fs::create_directory_symlink(home + "/sub", home + "/in");
    fs::create_directory_symlink("sub", home + "/in-rel");
    fs::create_directory_symlink(root + "/outside", home + "/out");
    fs::create_symlink(root + "/outside/target.stl", home + "/evil.stl");
    fs::create_symlink(root + "/outside/new.stl", home + "/dangling.stl");
    fs::create_symlink(home + "/sub/real.stl", home + "/alias.stl");
    fs::create_directory_symlink(home + "/.ssh", home + "/keys");
    // loop and loop2 name each other, so resolving either never reaches a real file.
    fs::create_symlink(home + "/loop2", home + "/loop");
    fs::create_symlink(home + "/loop", home + "/loop2");
    // up points at root/home through "..", from which the sibling user2 is reachable.
    fs::create_directory_symlink("..", home + "/up");
  }
  ~Tree() { fs::remove_all(root); }

  // Replaces every $H with home and every $R with root, so "$H/../user2/a.stl" becomes root +
  // "/home/user/../user2/a.stl" and the dot-dot is left for the scope to handle.
  std::string expand(std::string text) const {
    for (auto [key, value] : {std::pair<std::string, std::string>{"$H", home}, {"$R", root}}) {
      for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
  }

  std::string root, home;
};

// One parametrized case: path and opens may use $H and $R, picked says whether the dialog file is
// in the allowed list, and allowed is the expected outcome.
struct ScopeCase {
  const char* name;
  std::string path;
  bool picked;   // root/outside/picked.3mf was chosen in the save dialog of this run
  bool allowed;
  const char* opens = nullptr;  // where the write goes, when it differs from the path
};

}  // namespace

class PathTest : public testing::TestWithParam<ScopeCase> {
 protected:
  // One tree serves every case: it is built before the first case and deleted after the last, and
  // the cases only read it.
  static void SetUpTestSuite() { tree = new Tree(); }
  static void TearDownTestSuite() { delete tree; }
  static Tree* tree;
};

Tree* PathTest::tree = nullptr;

TEST_P(PathTest, ChecksTheWrite) {
  const ScopeCase& c = GetParam();
  AllowedFiles picked;
  // The dialog file is listed only in picked cases, so PickedInAnEarlierRun, with an empty list,
  // must be refused for the same path.
  if (c.picked) picked.add(tree->root + "/outside/picked.3mf", pickedFileTarget(tree->root + "/outside/picked.3mf"));
  // The scope is given a pointer to picked, which lives for the whole test body, past every use of
  // scope.
  FsScope scope(kHomeScope, tree->home, &picked);
  const std::string path = tree->expand(c.path);
  const auto result = scope.checkWrite(path);
  if (!c.allowed) {
    // The streamed message is built only when the assertion fails, so std::get<WriteTarget> runs
    // only when the result really holds a target and shows where the forbidden write would have
    // gone.
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << path << " opens " << std::get<WriteTarget>(result).openPath;
    // The refusal quotes the path as given, escaped, not its resolved form.
    EXPECT_EQ(std::get<std::string>(result), "forbidden path: " + escapedForMessage(path));
    return;
  }
  ASSERT_TRUE(std::holds_alternative<WriteTarget>(result)) << std::get<std::string>(result);
  if (c.opens) EXPECT_EQ(std::get<WriteTarget>(result).openPath, tree->expand(c.opens));
}

// Dot and dot-dot are folded even through folders that do not exist, so "$H/a/../b.stl" opens
// "$H/b.stl". SiblingStartingWithTheUsersName refuses root/home/username although its text starts
// with the home path. Links are judged by their targets, and the explicit length in NulByte keeps
// the embedded NUL inside the string.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathTest,
    testing::Values(
        ScopeCase{"FileInHome", "$H/a.stl", false, true, "$H/a.stl"},
        ScopeCase{"Nested", "$H/sub/a.stl", false, true, "$H/sub/a.stl"},
        ScopeCase{"NestedFoldersNotThereYet", "$H/new/deeper/a.stl", false, true, "$H/new/deeper/a.stl"},
        ScopeCase{"ExistingFile", "$H/sub/real.stl", false, true},
        ScopeCase{"HomeItself", "$H", false, false},
        ScopeCase{"HomeWithSlash", "$H/", false, false},
        ScopeCase{"SiblingUser", "$R/home/user2/a.stl", false, false},
        ScopeCase{"SiblingStartingWithTheUsersName", "$R/home/username/a.stl", false, false},
        ScopeCase{"UpToSibling", "$H/../user2/a.stl", false, false},
        ScopeCase{"UpTwice", "$H/../../outside/x", false, false},
        ScopeCase{"NestedUpOutOfHome", "$H/a/../../x", false, false},
        ScopeCase{"NestedUpStayingInside", "$H/a/../b.stl", false, true, "$H/b.stl"},
        ScopeCase{"DotComponent", "$H/./a.stl", false, true, "$H/a.stl"},
        ScopeCase{"DoubleSlashes", "$H//sub//a.stl", false, true, "$H/sub/a.stl"},
        ScopeCase{"TrailingSlashNamesAFolder", "$H/sub/", false, true, "$H/sub/"},
        ScopeCase{"Relative", "a.stl", false, false},
        ScopeCase{"DotRelative", "./a.stl", false, false},
        ScopeCase{"ParentRelative", "../a.stl", false, false},
        ScopeCase{"TildeIsNotExpanded", "~/a.stl", false, false},
        ScopeCase{"Empty", "", false, false},
        ScopeCase{"OtherRoot", "/etc/passwd", false, false},
        ScopeCase{"Root", "/", false, false},
        ScopeCase{"DoubleSlashRoot", "//etc/passwd", false, false},
        ScopeCase{"DotFile", "$H/.bashrc", false, false},
        ScopeCase{"DotFolder", "$H/.ssh/authorized_keys", false, false},
        ScopeCase{"NestedDotFile", "$H/sub/.hidden", false, false},
        ScopeCase{"WebViewDataFolder", "$H/.local/share/com.quellmar.brivel/x", false, false},
        ScopeCase{"LinkedFolderInside", "$H/in/a.stl", false, true, "$H/sub/a.stl"},
        ScopeCase{"RelativeLinkInside", "$H/in-rel/a.stl", false, true, "$H/sub/a.stl"},
        ScopeCase{"LinkedFolderOutside", "$H/out/a.stl", false, false},
        ScopeCase{"FileLinkOutside", "$H/evil.stl", false, false},
        ScopeCase{"DanglingLinkOutside", "$H/dangling.stl", false, false},
        ScopeCase{"FileLinkInside", "$H/alias.stl", false, true, "$H/sub/real.stl"},
        ScopeCase{"LinkIntoDotFolder", "$H/keys/id_ed25519", false, false},
        ScopeCase{"LinkLoop", "$H/loop", false, false},
        ScopeCase{"LinkUpToSibling", "$H/up/user2/a.stl", false, false},
        ScopeCase{"PickedFileOutside", "$R/outside/picked.3mf", true, true, "$R/outside/picked.3mf"},
        ScopeCase{"PickedFileSpelledWithDot", "$R/outside/./picked.3mf", true, true, "$R/outside/picked.3mf"},
        ScopeCase{"FileBesideThePickedOne", "$R/outside/other.3mf", true, false},
        ScopeCase{"PickedFolderIsNotPicked", "$R/outside", true, false},
        ScopeCase{"PickedInAnEarlierRun", "$R/outside/picked.3mf", false, false},
        ScopeCase{"NulByte", std::string("$H/a\0b.stl", 11), false, false}),
    [](const testing::TestParamInfo<ScopeCase>& info) { return std::string(info.param.name); });

// A home that is empty, the root, relative or a doubled slash refuses even paths that would sit
// under it; this scope is built without a picked list.
TEST(PathScopeHome, AnEmptyOrRootHomeMatchesNothing) {
  for (const char* home : {"", "/", "relative/home", "//"}) {
    FsScope scope(kHomeScope, home);
    for (const char* path : {"/a.stl", "/etc/passwd", "/home/user/a.stl"}) {
      EXPECT_TRUE(std::holds_alternative<std::string>(scope.checkWrite(path))) << "home '" << home << "' " << path;
    }
  }
}

// Home is given through a link, and paths spelled through the link or through the real folder are
// both allowed, each with an open path that starts with the real home.
TEST(PathScopeHome, AHomeReachedThroughALinkIsTheSameHome) {
  Tree tree;
  const std::string linked = tree.root + "/linked-home";
  fs::create_directory_symlink(tree.home, linked);
  FsScope scope(kHomeScope, linked);
  for (const std::string& path : {linked + "/a.stl", tree.home + "/a.stl", linked + "/sub/a.stl"}) {
    const auto result = scope.checkWrite(path);
    ASSERT_TRUE(std::holds_alternative<WriteTarget>(result)) << path;
    EXPECT_TRUE(std::get<WriteTarget>(result).openPath.starts_with(tree.home + "/")) << path;
  }
  // The out link still leads outside even when home itself is reached through a link.
  EXPECT_TRUE(std::holds_alternative<std::string>(scope.checkWrite(linked + "/out/a.stl")));
}

TEST(PathPattern, StarsStayWithinTheirComponentsAndSkipDotNames) {
  using brivel::shell::pathMatchesPattern;
  EXPECT_TRUE(pathMatchesPattern("/h/u/a", "$HOME/*", "/h/u"));
  EXPECT_FALSE(pathMatchesPattern("/h/u/a/b", "$HOME/*", "/h/u"));
  EXPECT_TRUE(pathMatchesPattern("/h/u/a/b", "$HOME/**/*", "/h/u"));
  EXPECT_TRUE(pathMatchesPattern("/h/u/a", "$HOME/**/*", "/h/u"));
  EXPECT_FALSE(pathMatchesPattern("/h/u/.a/b", "$HOME/**/*", "/h/u"));
  EXPECT_TRUE(pathMatchesPattern("/h/u/.a", "$HOME/.*", "/h/u"));
  EXPECT_TRUE(pathMatchesPattern("/h/u/x.stl", "$HOME/*.stl", "/h/u"));
  EXPECT_FALSE(pathMatchesPattern("/h/u/x.3mf", "$HOME/*.stl", "/h/u"));
  EXPECT_FALSE(pathMatchesPattern("/h/u/a", "$HOME/*", ""));
  EXPECT_FALSE(pathMatchesPattern("/h/u/a", "$APPDATA/*", "/h/u"));
  EXPECT_FALSE(pathMatchesPattern("/h/u*/a", "$HOME/*", "/h/u*x"));
}
