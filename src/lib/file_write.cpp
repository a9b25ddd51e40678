#include "file_write.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace brivel::shell {

namespace {

std::string failure(std::string_view what, std::string_view shownPath, std::string_view errorText) {
  std::string message(what);
  message.append(escapedForMessage(shownPath));
  message.append(" with error: ");
  message.append(escapedForMessage(errorText));
  return message;
}

constexpr std::string_view kNotARegularFile = "not a regular file";

// An open descriptor that is closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

int retryingOpenat(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(folder, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::vector<std::string_view> namesOf(std::string_view below) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (start < below.size()) {
    auto end = below.find('/', start);
    if (end == std::string_view::npos) end = below.size();
    names.push_back(below.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Set once the kernel has shown that it has no openat2 (too old, or a sandbox forbids it).
std::atomic<bool> noOpenat2{false};

// -errno, or -ENOSYS when openat2 cannot be used here.
int openBeneathByKernel(int base, const std::string& below) {
  if (noOpenat2.load(std::memory_order_relaxed)) return -ENOSYS;
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, base, below.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    const int error = errno;
    if (error == EINTR || (error == EAGAIN && attempt < 8)) continue;
    if (error == ENOSYS || error == EPERM) {
      noOpenat2.store(true, std::memory_order_relaxed);
      return -ENOSYS;
    }
    return -error;
  }
}

int openBeneathByComponent(int base, std::string_view below) {
  const auto names = namesOf(below);
  Descriptor owned;
  int current = base;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name(names[i]);
    const bool last = i + 1 == names.size();
    // Folders on the way need only be searchable; the last one is opened for flushing.
    const int flags = (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int next = retryingOpenat(current, name.c_str(), flags);
    if (next < 0) {
      int error = errno;
      struct stat info {};
      if (error == ENOTDIR && ::fstatat(current, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        error = ELOOP;  // as the kernel's own walk reports a link on the way
      }
      return -error;
    }
    owned.reset(next);
    current = next;
  }
  return owned.release();
}

// The target's folder, opened from its scope folder; a descriptor or -errno.
int openTargetFolder(const WriteTarget& target, FolderWalk walk) {
  Descriptor scope(retryingOpenat(AT_FDCWD, target.scopeFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (scope.get() < 0) return -errno;
  return openFolderBeneath(scope.get(), target.folderBelow, walk);
}

// What is at the target's name now: absent (a new file) or a regular file. Anything else is refused
// with the open failure's text; a link there (put in place after the path test, or after the pick)
// as the kernel refuses to follow one: "Too many levels of symbolic links".
struct Existing {
  bool regular = false;
  mode_t mode = 0;
};

std::variant<Existing, std::string> inspectTarget(int folder, const std::string& name, std::string_view shownPath) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Existing{};
    return openFailureMessage(shownPath, errno);
  }
  if (S_ISDIR(info.st_mode)) return openFailureMessage(shownPath, EISDIR);
  if (S_ISLNK(info.st_mode)) return openFailureMessage(shownPath, ELOOP);
  if (!S_ISREG(info.st_mode)) return openFailureMessage(shownPath, kNotARegularFile);
  // Replacing a file needs only the folder's permission; keep the file's own as it was.
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return openFailureMessage(shownPath, errno);
  return Existing{true, static_cast<mode_t>(info.st_mode & 07777)};
}

// ".<name>.<12 random hex digits>.part", within NAME_MAX whatever the name's length.
std::string temporaryNameFor(std::string_view name) {
  unsigned char noise[6] = {};
  if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    static std::atomic<unsigned long> counter{0};
    const unsigned long value = counter.fetch_add(1) ^ (static_cast<unsigned long>(::getpid()) << 20);
    std::memcpy(noise, &value, sizeof noise);
  }
  std::string temp = ".";
  temp.append(name.substr(0, 200));
  temp.push_back('.');
  static const char* hex = "0123456789abcdef";
  for (unsigned char byte : noise) {
    temp.push_back(hex[byte >> 4]);
    temp.push_back(hex[byte & 15]);
  }
  temp.append(".part");
  return temp;
}

constexpr std::size_t kTemporaryNoiseDigits = 12;
constexpr std::string_view kTemporarySuffix = ".part";

// Whether `entry` is a name that temporaryNameFor gives for `name`.
bool isTemporaryNameFor(std::string_view entry, std::string_view name) {
  const std::string prefix = "." + std::string(name.substr(0, 200)) + ".";
  if (entry.size() != prefix.size() + kTemporaryNoiseDigits + kTemporarySuffix.size()) return false;
  if (!entry.starts_with(prefix) || !entry.ends_with(kTemporarySuffix)) return false;
  for (char c : entry.substr(prefix.size(), kTemporaryNoiseDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A write holds the lock of its temporary file from making it until it is renamed, so a temporary
// file of the target whose lock can be taken was left by a write that was killed midway. Those
// are removed; one whose lock is held, or that cannot be locked on this file system, is left.
void removeStaleTemporaries(int folder, std::string_view name) {
  const int listing = retryingOpenat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return;
  }
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(entries)) {
    if (isTemporaryNameFor(entry->d_name, name)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(entries);
  for (const std::string& candidate : candidates) {
    const Descriptor file(retryingOpenat(folder, candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    struct stat opened {}, named {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // Still the file that was locked, not one made under the same name since.
    if (::fstatat(folder, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != opened.st_ino ||
        named.st_dev != opened.st_dev) {
      continue;
    }
    ::unlinkat(folder, candidate.c_str(), 0);
  }
}

// Makes the temporary file of a write and takes its lock; a descriptor, or -errno.
int makeLockedTemporary(int folder, std::string_view name, std::string& tempName) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempName = temporaryNameFor(name);
    Descriptor temp(retryingOpenat(folder, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (temp.get() < 0) {
      if (errno == EEXIST) continue;
      return -errno;
    }
    if (::flock(temp.get(), LOCK_EX | LOCK_NB) == 0) return temp.release();
    // Another write's clean-up took it in the moment between making and locking: it goes, and so
    // does this name. Where there are no locks at all, nothing is ever cleaned up either.
    if (errno == EWOULDBLOCK || errno == EINTR) continue;
    return temp.release();
  }
  return -EEXIST;
}

int flushError(int fd) {
  if (::fsync(fd) == 0) return 0;
  return errno == EINVAL ? 0 : errno;  // an object that cannot be flushed has nothing to flush
}

}  // namespace

std::string openFailureMessage(std::string_view shownPath, int error) {
  return failure("failed to open file at path: ", shownPath, std::strerror(error));
}

std::string openFailureMessage(std::string_view shownPath, std::string_view errorText) {
  return failure("failed to open file at path: ", shownPath, errorText);
}

std::string writeFailureMessage(std::string_view shownPath, int error) {
  return failure("failed to write bytes to file at path: ", shownPath, std::strerror(error));
}

std::string writeFailureMessage(std::string_view shownPath, std::string_view errorText) {
  return failure("failed to write bytes to file at path: ", shownPath, errorText);
}

int writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (wrote == 0) return EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

int openFolderBeneath(int base, std::string_view below, FolderWalk walk) {
  if (below.empty()) {
    const int fd = retryingOpenat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
  }
  for (std::string_view name : namesOf(below)) {
    if (name.empty() || name == "." || name == "..") return -EINVAL;
  }
  if (walk == FolderWalk::Beneath) {
    const int fd = openBeneathByKernel(base, std::string(below));
    if (fd != -ENOSYS) return fd;
  }
  return openBeneathByComponent(base, below);
}

std::optional<std::string> writeWholeFile(const WriteTarget& target, std::string_view shownPath,
                                          std::span<const std::uint8_t> bytes, FolderWalk walk) {
  if (target.refusal) return openFailureMessage(shownPath, target.refusal);
  if (target.namesFolder || target.name.empty()) return openFailureMessage(shownPath, EISDIR);
  const Descriptor folder(openTargetFolder(target, walk));
  if (folder.get() < 0) return openFailureMessage(shownPath, -folder.get());
  auto existing = inspectTarget(folder.get(), target.name, shownPath);
  if (auto* refusal = std::get_if<std::string>(&existing)) return std::move(*refusal);
  const Existing old = std::get<Existing>(existing);

  removeStaleTemporaries(folder.get(), target.name);
  std::string tempName;
  Descriptor temp(makeLockedTemporary(folder.get(), target.name, tempName));
  if (temp.get() < 0) return openFailureMessage(shownPath, -temp.get());

  int error = 0;
  if (old.regular && ::fchmod(temp.get(), old.mode) != 0 && errno != EPERM && errno != EOPNOTSUPP) error = errno;
  if (!error) error = writeAll(temp.get(), bytes);
  if (!error) error = flushError(temp.get());
  // Renamed while still locked, so that no clean-up takes it for a stale one; its bytes are on
  // disk already, so closing it afterwards can lose nothing.
  if (!error && ::renameat(folder.get(), tempName.c_str(), folder.get(), target.name.c_str()) != 0) error = errno;
  if (error) {
    ::unlinkat(folder.get(), tempName.c_str(), 0);
    return writeFailureMessage(shownPath, error);
  }
  temp.reset();
  // The new name lasts only once the folder is on disk too.
  if (const int folderError = flushError(folder.get())) return writeFailureMessage(shownPath, folderError);
  return std::nullopt;
}

std::variant<int, std::string> openTargetForWriting(const WriteTarget& target, std::string_view shownPath, int flags,
                                                    unsigned mode, FolderWalk walk) {
  if (target.refusal) return openFailureMessage(shownPath, target.refusal);
  if (target.namesFolder || target.name.empty()) return openFailureMessage(shownPath, EISDIR);
  const Descriptor folder(openTargetFolder(target, walk));
  if (folder.get() < 0) return openFailureMessage(shownPath, -folder.get());
  auto existing = inspectTarget(folder.get(), target.name, shownPath);
  if (auto* refusal = std::get_if<std::string>(&existing)) return std::move(*refusal);
  // Not blocking: a pipe or device put in the file's place after the look above is refused below.
  Descriptor file(retryingOpenat(folder.get(), target.name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                 static_cast<mode_t>(mode)));
  if (file.get() < 0) return openFailureMessage(shownPath, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return openFailureMessage(shownPath, errno);
  if (!S_ISREG(info.st_mode)) return openFailureMessage(shownPath, kNotARegularFile);
  const int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return openFailureMessage(shownPath, errno);
  return file.release();
}

}  // namespace brivel::shell
