// Whole-file writes on the real file system: a failed write leaves the old file exactly as it was,
// links and swapped folders cannot move a write out of its scope, and targets that are not files
// are refused without waiting on them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "command_fixture.h"
#include "lib/file_write.h"
#include "lib/path_scope.h"

namespace fs = std::filesystem;
using namespace brivel::shell;
using namespace brivel::shell::testing_support;

namespace {

const PathScopePatterns kHomeScope{{"$HOME/*", "$HOME/**/*"}, {}};

// Distinct bytes for each seed, so that old and new content never match by chance.
std::string patterned(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2463534242u ^ seed;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state & 255);
  }
  return bytes;
}

void writeText(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Mounts made here stay inside this test process.
bool privateMounts() {
  static const bool ready =
      ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return ready;
}

// A small disk to fill: a 4 MiB tmpfs over a folder where the test may mount one. Elsewhere (no
// right to mount, or BRIVEL_TEST_NO_MOUNT set) a 4 MiB limit on the size of the files that this
// process writes stands in for it while the write runs: writes past it fail just as on a full
// disk, with "File too large" instead of "No space left on device".
class SmallDisk {
 public:
  static constexpr rlim_t kBytes = 4 << 20;

  explicit SmallDisk(std::string folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
    mounted_ = !std::getenv("BRIVEL_TEST_NO_MOUNT") && privateMounts() &&
               ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0755") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }

  const std::string& folder() const { return folder_; }
  bool mounted() const { return mounted_; }
  std::string fullText() const { return mounted_ ? "No space left on device" : "File too large"; }

  // Blocks in use on the tmpfs (0 where there is none).
  unsigned long usedBlocks() const {
    struct statvfs info {};
    if (!mounted_ || ::statvfs(folder_.c_str(), &info) != 0) return 0;
    return info.f_blocks - info.f_bfree;
  }

  template <typename F>
  auto whileFull(F&& body) {
    if (mounted_) return body();
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    const rlimit limited{std::min(kBytes, previous.rlim_max), previous.rlim_max};
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    auto result = body();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    return result;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// An ext4 image on a loop device, mounted over a folder, whose file system can be frozen: writes
// to it then wait in the kernel until it is thawed, as on a network mount that stopped answering.
// Only where the test may make loop devices and mounts (and BRIVEL_TEST_NO_MOUNT is not set).
class FreezableDisk {
 public:
  explicit FreezableDisk(std::string folder) : folder_(std::move(folder)), image_(folder_ + ".img") {
    fs::create_directories(folder_);
    why_ = mountImage();
    mounted_ = why_.empty();
  }
  ~FreezableDisk() {
    thaw();
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (loop_ >= 0) {
      ::ioctl(loop_, LOOP_CLR_FD, 0);
      ::close(loop_);
    }
    std::error_code ignored;
    fs::remove(image_, ignored);
  }

  bool ready() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& folder() const { return folder_; }

  bool freeze() {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    frozen_ = fd >= 0 && ::ioctl(fd, kFreeze, 0) == 0;
    if (fd >= 0) ::close(fd);
    return frozen_;
  }
  void thaw() {
    if (!frozen_) return;
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && ::ioctl(fd, kThaw, 0) == 0) frozen_ = false;
    if (fd >= 0) ::close(fd);
  }

 private:
  // FIFREEZE and FITHAW of <linux/fs.h>, which cannot be included beside <sys/mount.h>.
  static constexpr unsigned long kFreeze = _IOWR('X', 119, int);
  static constexpr unsigned long kThaw = _IOWR('X', 120, int);

  // Why the disk could not be made, or "".
  std::string mountImage() {
    if (std::getenv("BRIVEL_TEST_NO_MOUNT")) return "BRIVEL_TEST_NO_MOUNT is set";
    if (!privateMounts()) return "no mount namespace of its own";
    std::ofstream(image_, std::ios::binary).close();
    fs::resize_file(image_, 16 << 20);
    const std::string format = "PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.ext4 -q -F '" + image_ + "' >/dev/null 2>&1";
    if (std::system(format.c_str()) != 0) return "mkfs.ext4 failed";
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int number = control < 0 ? -1 : ::ioctl(control, LOOP_CTL_GET_FREE);
    if (control >= 0) ::close(control);
    if (number < 0) return "no free loop device";
    const std::string device = "/dev/loop" + std::to_string(number);
    loop_ = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    const int image = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
    const bool attached = loop_ >= 0 && image >= 0 && ::ioctl(loop_, LOOP_SET_FD, image) == 0;
    const int error = errno;
    if (image >= 0) ::close(image);
    if (!attached) return "cannot attach " + device + ": " + std::strerror(error);
    if (::mount(device.c_str(), folder_.c_str(), "ext4", MS_NOSUID | MS_NODEV, nullptr) != 0) {
      return "cannot mount " + device + ": " + std::strerror(errno);
    }
    return {};
  }

  std::string folder_, image_, why_;
  int loop_ = -1;
  bool mounted_ = false;
  bool frozen_ = false;
};

class FileWrites;

struct WriteCase {
  const char* name;
  // Prepares the files and answers the path that the page writes.
  std::function<std::string(FileWrites&)> arrange;
  std::size_t size;
  // Absent for success; "$P" stands for the path, "$FULL" for the full disk's error text.
  std::optional<std::string> expected;
  std::function<void(FileWrites&, const std::string& path, const std::string& bytes)> check;
  bool onAFullDisk = false;
  bool needsNonRoot = false;
};

class FileWrites : public Commands, public testing::WithParamInterface<WriteCase> {
 protected:
  void SetUp() override {
    Commands::SetUp();
    previousUmask = ::umask(022);
    projects = home + "/projects";
  }
  void TearDown() override {
    disk.reset();
    ::umask(previousUmask);
    Commands::TearDown();
  }

 public:
  using Commands::home;
  using Commands::outside;

  SmallDisk& smallDisk() {
    if (!disk) disk = std::make_unique<SmallDisk>(home + "/disk");
    return *disk;
  }
  void pick(const std::string& path) {
    picker->answer = path;
    ASSERT_EQ(save().value, path);
  }

  std::string projects;
  std::unique_ptr<SmallDisk> disk;
  std::string oldBytes;
  unsigned long usedBefore = 0;
  mode_t previousUmask = 022;
};

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// The old file of the full-disk cases: 2 MiB on the small disk, before it is full.
std::string oldFileOnTheSmallDisk(FileWrites& t) {
  const std::string path = t.smallDisk().folder() + "/ball.3mf";
  t.oldBytes = patterned(2 << 20, 1);
  writeText(path, t.oldBytes);
  t.usedBefore = t.smallDisk().usedBlocks();
  return path;
}

const std::string kLongName(NAME_MAX, 'n');

// `path` grown with names of at most 200 bytes to exactly `length` bytes.
std::string pathOfLength(std::string path, std::size_t length) {
  while (path.size() < length) {
    const std::size_t remaining = length - path.size();
    std::size_t name = std::min<std::size_t>(200, remaining - 1);
    if (remaining - 1 - name == 1) --name;  // a single byte left over could only be a bare "/"
    path += "/" + std::string(name, 'd');
  }
  return path;
}

const WriteCase kWriteCases[] = {
    {"ANewFileTakesTheUmasksMode", [](FileWrites& t) { return t.projects + "/new.stl"; }, 1000, std::nullopt,
     [](FileWrites& t, const std::string& path, const std::string& bytes) {
       EXPECT_EQ(readText(path), bytes);
       EXPECT_EQ(modeOf(path) & 07777, 0644u);
       EXPECT_EQ(entriesOf(t.projects), std::vector<std::string>{"new.stl"});
     }},
    {"AReplacedFileKeepsItsMode",
     [](FileWrites& t) {
       const std::string path = t.projects + "/old.stl";
       writeText(path, patterned(5000, 1));
       ::chmod(path.c_str(), 0640);
       return path;
     },
     10, std::nullopt,
     [](FileWrites& t, const std::string& path, const std::string& bytes) {
       EXPECT_EQ(readText(path), bytes);
       EXPECT_EQ(modeOf(path) & 07777, 0640u);
       EXPECT_EQ(entriesOf(t.projects), std::vector<std::string>{"old.stl"});
     }},
    {"AHardLinkToAFileOutsideIsReplacedNotWrittenThrough",
     [](FileWrites& t) {
       writeText(t.outside + "/original.stl", "outside bytes");
       fs::create_hard_link(t.outside + "/original.stl", t.projects + "/hard.stl");
       return t.projects + "/hard.stl";
     },
     100, std::nullopt,
     [](FileWrites& t, const std::string& path, const std::string& bytes) {
       EXPECT_EQ(readText(t.outside + "/original.stl"), "outside bytes");
       EXPECT_EQ(fs::hard_link_count(t.outside + "/original.stl"), 1u);
       EXPECT_EQ(readText(path), bytes);
     }},
    {"ALinkInsideHomeIsWrittenAtItsTarget",
     [](FileWrites& t) {
       writeText(t.projects + "/real.stl", "old");
       fs::create_symlink("real.stl", t.projects + "/alias.stl");
       return t.projects + "/alias.stl";
     },
     100, std::nullopt,
     [](FileWrites& t, const std::string&, const std::string& bytes) {
       EXPECT_EQ(readText(t.projects + "/real.stl"), bytes);
       EXPECT_TRUE(fs::is_symlink(t.projects + "/alias.stl"));
     }},
    {"APickedFileSwappedForALinkIsRefused",
     [](FileWrites& t) {
       const std::string path = t.outside + "/picked.3mf";
       writeText(path, "picked");
       t.pick(path);
       writeText(t.outside + "/victim.3mf", "victim");
       fs::remove(path);
       fs::create_symlink(t.outside + "/victim.3mf", path);
       return path;
     },
     100, "failed to open file at path: $P with error: Too many levels of symbolic links",
     [](FileWrites& t, const std::string& path, const std::string&) {
       EXPECT_EQ(readText(t.outside + "/victim.3mf"), "victim");
       EXPECT_TRUE(fs::is_symlink(path));
       EXPECT_EQ(entriesOf(t.outside), (std::vector<std::string>{"picked.3mf", "victim.3mf"}));
     }},
    {"APickedLinkIsWrittenAtItsTarget",
     [](FileWrites& t) {
       fs::create_directories(t.outside + "/nas");
       writeText(t.outside + "/nas/ball.stl", "old");
       fs::create_symlink("nas/ball.stl", t.outside + "/ball.stl");
       t.pick(t.outside + "/ball.stl");
       return t.outside + "/ball.stl";
     },
     100, std::nullopt,
     [](FileWrites& t, const std::string& path, const std::string& bytes) {
       EXPECT_EQ(readText(t.outside + "/nas/ball.stl"), bytes);
       EXPECT_TRUE(fs::is_symlink(path));
       EXPECT_EQ(entriesOf(t.outside + "/nas"), std::vector<std::string>{"ball.stl"});
     }},
    {"APickedLinkLeadsWhereItLedAtThePick",
     [](FileWrites& t) {
       writeText(t.outside + "/first.stl", "first");
       writeText(t.outside + "/second.stl", "second");
       fs::create_symlink("first.stl", t.outside + "/ball.stl");
       t.pick(t.outside + "/ball.stl");
       fs::remove(t.outside + "/ball.stl");
       fs::create_symlink("second.stl", t.outside + "/ball.stl");
       return t.outside + "/ball.stl";
     },
     100, std::nullopt,
     [](FileWrites& t, const std::string&, const std::string& bytes) {
       EXPECT_EQ(readText(t.outside + "/first.stl"), bytes);
       EXPECT_EQ(readText(t.outside + "/second.stl"), "second");
     }},
    {"APickedFileInAFolderLaterSwappedForALinkIsRefused",
     [](FileWrites& t) {
       fs::create_directories(t.outside + "/exports");
       fs::create_directories(t.outside + "/elsewhere");
       t.pick(t.outside + "/exports/ball.stl");
       fs::rename(t.outside + "/exports", t.outside + "/exports.moved");
       fs::create_directory_symlink(t.outside + "/elsewhere", t.outside + "/exports");
       return t.outside + "/exports/ball.stl";
     },
     100, "failed to open file at path: $P with error: Too many levels of symbolic links",
     [](FileWrites& t, const std::string&, const std::string&) {
       EXPECT_TRUE(fs::is_empty(t.outside + "/elsewhere"));
       EXPECT_TRUE(fs::is_empty(t.outside + "/exports.moved"));
     }},
    {"APickedLinkLoopIsRefused",
     [](FileWrites& t) {
       fs::create_symlink(t.outside + "/loop2", t.outside + "/loop");
       fs::create_symlink(t.outside + "/loop", t.outside + "/loop2");
       t.pick(t.outside + "/loop");
       return t.outside + "/loop";
     },
     100, "failed to open file at path: $P with error: Too many levels of symbolic links",
     [](FileWrites& t, const std::string& path, const std::string&) { EXPECT_TRUE(fs::is_symlink(path)); }},
    {"ANamedPipeIsRefusedWithoutWaiting",
     [](FileWrites& t) {
       const std::string path = t.projects + "/pipe.stl";
       EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
       return path;
     },
     100, "failed to open file at path: $P with error: not a regular file",
     [](FileWrites& t, const std::string& path, const std::string&) {
       EXPECT_TRUE(S_ISFIFO(modeOf(path)));
       EXPECT_EQ(entriesOf(t.projects), std::vector<std::string>{"pipe.stl"});
     }},
    {"APickedDeviceIsRefused",
     [](FileWrites& t) {
       t.pick("/dev/full");
       return std::string("/dev/full");
     },
     100, "failed to open file at path: $P with error: not a regular file", nullptr},
    {"AReadOnlyFileStaysAsItWas",
     [](FileWrites& t) {
       const std::string path = t.projects + "/locked.stl";
       writeText(path, "locked");
       ::chmod(path.c_str(), 0444);
       return path;
     },
     100, "failed to open file at path: $P with error: Permission denied",
     [](FileWrites&, const std::string& path, const std::string&) { EXPECT_EQ(readText(path), "locked"); }, false,
     true},
    {"AFullDiskLeavesTheOldFileAndNoTemporaryFile", oldFileOnTheSmallDisk, 20 << 20,
     "failed to write bytes to file at path: $P with error: $FULL",
     [](FileWrites& t, const std::string& path, const std::string&) {
       EXPECT_TRUE(readText(path) == t.oldBytes) << "the old file changed";
       EXPECT_EQ(entriesOf(t.smallDisk().folder()), std::vector<std::string>{"ball.3mf"});
       EXPECT_EQ(t.smallDisk().usedBlocks(), t.usedBefore) << "the disk was left fuller";
     },
     true},
    {"AFullDiskLeavesNoNewFile",
     [](FileWrites& t) {
       t.usedBefore = t.smallDisk().usedBlocks();
       return t.smallDisk().folder() + "/new.3mf";
     },
     20 << 20, "failed to write bytes to file at path: $P with error: $FULL",
     [](FileWrites& t, const std::string&, const std::string&) {
       EXPECT_TRUE(entriesOf(t.smallDisk().folder()).empty());
       EXPECT_EQ(t.smallDisk().usedBlocks(), t.usedBefore);
     },
     true},
    {"ANameOfNameMaxBytesIsWritten", [](FileWrites& t) { return t.projects + "/" + kLongName; }, 100, std::nullopt,
     [](FileWrites& t, const std::string& path, const std::string& bytes) {
       EXPECT_EQ(readText(path), bytes);
       EXPECT_EQ(entriesOf(t.projects), std::vector<std::string>{kLongName});
     }},
    {"ALongerNameIsRefused", [](FileWrites& t) { return t.projects + "/" + kLongName + "x"; }, 100,
     "forbidden path: $P", nullptr},
    {"APathOfPathMaxBytesIsRefused", [](FileWrites& t) { return pathOfLength(t.projects, PATH_MAX); }, 100,
     "forbidden path: $P", nullptr},
    {"APathJustShorterIsLookedFor", [](FileWrites& t) { return pathOfLength(t.projects, PATH_MAX - 1); }, 100,
     "failed to open file at path: $P with error: No such file or directory", nullptr},
    {"AVeryLongPathIsRefused",
     [](FileWrites& t) {
       std::string path = t.projects;
       while (path.size() < 320000) path += "/a";
       return path;
     },
     100, "forbidden path: $P", nullptr},
};

}  // namespace

TEST_P(FileWrites, LoseNoFileAndStayInScope) {
  const WriteCase& c = GetParam();
  if (c.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
  const std::string path = c.arrange(*this);
  if (HasFatalFailure()) return;
  const std::string bytes = patterned(c.size, 2);
  const auto reply = c.onAFullDisk ? smallDisk().whileFull([&] { return writeFile(path, bytes); }) : writeFile(path, bytes);
  if (!c.expected) {
    EXPECT_TRUE(reply.ok) << reply.error.substr(0, 300);
  } else {
    std::string expected = *c.expected;
    for (auto [key, value] : {std::pair<std::string, std::string>{"$P", path}, {"$FULL", c.onAFullDisk ? smallDisk().fullText() : ""}}) {
      for (std::size_t at; (at = expected.find(key)) != std::string::npos;) expected.replace(at, key.size(), value);
    }
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.error == expected) << reply.error.substr(0, 300) << "\nexpected " << expected.substr(0, 300);
  }
  if (c.check) c.check(*this, path, bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileWrites, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// ---- a folder on the way replaced by a link to a folder outside, after the path test passed

namespace {

class SwapTree {
 public:
  SwapTree() {
    char pattern[] = "/tmp/brivel-swap-XXXXXX";
    root = fs::canonical(::mkdtemp(pattern)).string();
    home = root + "/home";
    outside = root + "/outside";
    fs::create_directories(home + "/racedir/sub");
    fs::create_directories(outside + "/sub");
  }
  ~SwapTree() { fs::remove_all(root); }

  // Puts a link to the folder outside in place of `folderBelowHome`.
  void swapForALink(const std::string& folderBelowHome) {
    fs::rename(home + "/" + folderBelowHome, home + "/" + folderBelowHome + ".moved");
    fs::create_directory_symlink(outside, home + "/" + folderBelowHome);
  }

  std::vector<std::string> filesOutside() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      if (!entry.is_directory()) files.push_back(entry.path().string());
    }
    return files;
  }

  std::string root, home, outside;
};

const char* walkName(FolderWalk walk) { return walk == FolderWalk::Beneath ? "Beneath" : "ByComponent"; }

}  // namespace

class SwappedFolder : public testing::TestWithParam<std::tuple<FolderWalk, const char*>> {};

TEST_P(SwappedFolder, IsRefusedAndNothingIsWrittenOutside) {
  const auto [walk, swapped] = GetParam();
  SwapTree tree;
  FsScope scope(kHomeScope, tree.home);
  const std::string path = tree.home + "/racedir/sub/a.stl";
  const auto checked = scope.checkWrite(path);
  ASSERT_TRUE(std::holds_alternative<WriteTarget>(checked));
  tree.swapForALink(swapped);
  const std::vector<std::uint8_t> bytes(100, 7);
  const auto error = writeWholeFile(std::get<WriteTarget>(checked), path, bytes, walk);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "failed to open file at path: " + path + " with error: Too many levels of symbolic links");
  EXPECT_TRUE(tree.filesOutside().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappedFolder,
                         testing::Combine(testing::Values(FolderWalk::Beneath, FolderWalk::ByComponent),
                                          testing::Values("racedir", "racedir/sub")),
                         [](const testing::TestParamInfo<SwappedFolder::ParamType>& info) {
                           return std::string(walkName(std::get<0>(info.param))) +
                                  (std::string(std::get<1>(info.param)) == "racedir" ? "First" : "Last");
                         });

class FolderRace : public testing::TestWithParam<FolderWalk> {};

// A folder of the home folder is exchanged with a link to a folder outside as fast as the system
// allows while the same path is checked and written again and again.
TEST_P(FolderRace, NothingLandsOutsideWhileAFolderIsSwappedForALink) {
  SwapTree tree;
  fs::create_directory_symlink(tree.outside, tree.home + "/racelink");
  FsScope scope(kHomeScope, tree.home);
  const std::string folder = tree.home + "/racedir", link = tree.home + "/racelink";
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    while (!stop.load() && swaps.load() < 20'000'000) {
      if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  const std::vector<std::uint8_t> bytes(64, 9);
  // Until enough writes have gone through and enough have been turned away (the two threads are
  // scheduled as they come), at most 20,000 tries.
  int written = 0, notWritten = 0;
  for (int i = 0; i < 20'000 && (written < 200 || notWritten < 200); ++i) {
    const std::string path = folder + "/f" + std::to_string(i) + ".stl";
    const auto checked = scope.checkWrite(path);
    const auto* target = std::get_if<WriteTarget>(&checked);
    if (target && !writeWholeFile(*target, path, bytes, GetParam())) ++written;
    else ++notWritten;
  }
  stop = true;
  swapper.join();
  const auto escaped = tree.filesOutside();
  EXPECT_TRUE(escaped.empty()) << escaped.size() << " files outside, the first " << escaped.front();
  EXPECT_GT(written, 0) << "no write got through at all (" << notWritten << " turned away, " << swaps << " swaps)";
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderRace, testing::Values(FolderWalk::Beneath, FolderWalk::ByComponent),
                         [](const testing::TestParamInfo<FolderWalk>& info) { return std::string(walkName(info.param)); });

TEST(FolderBeneath, RefusesNamesThatLeaveTheFolder) {
  SwapTree tree;
  const int base = ::open(tree.home.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(base, 0);
  for (FolderWalk walk : {FolderWalk::Beneath, FolderWalk::ByComponent}) {
    for (const char* below : {"..", "racedir/../..", "./racedir", "racedir//sub", "/tmp"}) {
      const int fd = openFolderBeneath(base, below, walk);
      EXPECT_LT(fd, 0) << below << " " << walkName(walk);
      if (fd >= 0) ::close(fd);
    }
    const int fd = openFolderBeneath(base, "racedir/sub", walk);
    EXPECT_GE(fd, 0) << walkName(walk);
    if (fd >= 0) ::close(fd);
  }
  ::close(base);
}

// ---- temporary files left behind

// A write killed midway leaves its temporary file; the next write to the same target removes it. It
// leaves the temporary file of a write still under way (its lock is held), those of other targets,
// and files whose names only look alike.
TEST_F(Commands, TheNextWriteRemovesTheTemporaryFilesAKilledWriteLeft) {
  const std::string folder = home + "/projects";
  const std::string stale = ".ball.3mf.0123456789ab.part", held = ".ball.3mf.abcdef012345.part";
  const std::vector<std::string> kept = {held,
                                         ".stand.3mf.0123456789ab.part",
                                         ".ball.3mf.part",
                                         ".ball.3mf.0123456789AB.part",
                                         ".ball.3mf.0123456789abc.part",
                                         "ball.3mf.0123456789ab.part"};
  writeText(folder + "/" + stale, std::string(1000, 's'));
  for (const std::string& name : kept) writeText(folder + "/" + name, "kept");
  const int holder = ::open((folder + "/" + held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  ASSERT_TRUE(writeFile(folder + "/ball.3mf", "new").ok);
  std::vector<std::string> expected = kept;
  expected.push_back("ball.3mf");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entriesOf(folder), expected);
  EXPECT_EQ(readText(folder + "/ball.3mf"), "new");

  ::close(holder);  // that write was killed too
  ASSERT_TRUE(writeFile(folder + "/ball.3mf", "newer").ok);
  expected.erase(std::find(expected.begin(), expected.end(), held));
  EXPECT_EQ(entriesOf(folder), expected);
}

// ---- a file system that stops answering

// Exports into twenty folders of a frozen file system stay unanswered, more folders than the pool
// ever had threads; every other write, an open for writing and the save dialog's pick in healthy
// folders are answered all the same; writes piling up behind a frozen folder are refused at once
// past the bound instead of holding their bytes; the end of the run waits for the held ones only
// as long as it is told and names exactly them, and the old file there stays as it was.
TEST_F(Commands, AFrozenFileSystemHoldsOnlyItsOwnWrites) {
  auto mailbox = Mailbox::make();
  auto pool = std::make_shared<ThreadPool>(mailbox->poster());
  Runtime pooled(brivel::buildApplicationContext(brivel::embeddedAssetTable()), pool, home);
  PluginList pooledPlugins;
  pooledPlugins.add(makeFsPlugin());
  pooledPlugins.add(makeDialogPlugin(picker));
  pooled.setupPlugins(pooledPlugins);
  // However the test ends, the tasks end before the plugins they use: the disk is thawed first
  // (it is made last), then the pool is drained.
  const std::unique_ptr<ThreadPool, void (*)(ThreadPool*)> drainFirst(pool.get(), [](ThreadPool* p) { p->drain(); });
  FreezableDisk nas(home + "/nas");
  if (!nas.ready()) GTEST_SKIP() << "no file system to freeze here: " << nas.why();
  constexpr int kFrozenFolders = 20;
  for (int i = 0; i < kFrozenFolders; ++i) fs::create_directories(nas.folder() + "/f" + std::to_string(i));
  writeText(nas.folder() + "/f0/ball.stl", "old ball");
  ::sync();
  ASSERT_TRUE(nas.freeze());

  std::map<std::string, CommandReply> replies;
  const auto invoke = [&](const std::string& name, CommandCall call) {
    pooled.bridge().invoke({"main", true}, std::move(call),
                           [&replies, name](CommandReply reply) { replies.emplace(name, std::move(reply)); });
  };
  const auto send = [&](const std::string& path, const std::string& bytes) {
    invoke(path, CommandCall{"plugin:fs|write_file", nullptr, bytesOf(bytes), {{"path", encodeComponent(path)}, {"options", "{}"}}});
  };
  std::vector<std::string> stuck;
  for (int i = 0; i < kFrozenFolders; ++i) {
    stuck.push_back(nas.folder() + "/f" + std::to_string(i) + "/ball.stl");
    send(stuck.back(), "new ball");
  }
  // Behind the first frozen folder's write: the first of these waits, the rest are refused at once.
  const std::string big(ThreadPool::kMaxWaitingBytes / 2 + 1, 'b');
  for (int i = 0; i < 4; ++i) send(nas.folder() + "/f0/big" + std::to_string(i) + ".stl", big);
  const std::string healthy = home + "/projects/ball.stl";
  send(healthy, "healthy");
  invoke("open", CommandCall{"plugin:fs|open",
                             json{{"path", home + "/projects/open.stl"}, {"options", {{"write", true}, {"create", true}}}}, {}, {}});
  picker->answer = home + "/projects/picked.3mf";
  invoke("save", CommandCall{"plugin:dialog|save", nullptr, {}, {}});
  ASSERT_TRUE(mailbox->runUntil([&] { return replies.contains(healthy) && replies.contains("open") && replies.contains("save"); }));
  EXPECT_TRUE(replies.at(healthy).ok) << replies.at(healthy).error;
  EXPECT_EQ(readText(healthy), "healthy");
  EXPECT_TRUE(replies.at("open").ok) << replies.at("open").error;
  EXPECT_EQ(replies.at("save").value, home + "/projects/picked.3mf");
  for (int i = 1; i < 4; ++i) {
    const std::string path = nas.folder() + "/f0/big" + std::to_string(i) + ".stl";
    ASSERT_TRUE(replies.contains(path));
    EXPECT_EQ(replies.at(path).error, "failed to open file at path: " + path +
                                          " with error: too many earlier writes to this folder have not finished");
  }
  EXPECT_EQ(replies.size(), 3u + 3u);

  auto unfinished = pool->drain(std::chrono::milliseconds(200));
  std::vector<std::string> expected;
  for (const std::string& path : stuck) expected.push_back("write to " + path);
  expected.push_back("write to " + nas.folder() + "/f0/big0.stl");
  std::sort(unfinished.begin(), unfinished.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(unfinished, expected);
  EXPECT_EQ(readText(stuck[0]), "old ball");
  nas.thaw();
  // Once the disk answers again, the held writes end by themselves; those that never started
  // stay unanswered.
  ASSERT_TRUE(mailbox->runUntil([&] { return replies.size() == 6u + kFrozenFolders; }));
}
