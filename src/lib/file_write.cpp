#include "file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brivel::shell {

namespace {

std::string failure(std::string_view what, std::string_view shownPath, int error) {
  std::string message(what);
  message.append(shownPath);
  message.append(" with error: ");
  message.append(std::strerror(error));
  return message;
}

}  // namespace

std::string openFailureMessage(std::string_view shownPath, int error) {
  return failure("failed to open file at path: ", shownPath, error);
}

std::string writeFailureMessage(std::string_view shownPath, int error) {
  return failure("failed to write bytes to file at path: ", shownPath, error);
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

std::optional<std::string> writeWholeFile(const WriteTarget& target, std::string_view shownPath,
                                          std::span<const std::uint8_t> bytes) {
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  if (!target.followLinks) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(target.openPath.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return openFailureMessage(shownPath, errno);
  const int writeError = writeAll(fd, bytes);
  const int closeResult = ::close(fd);
  const int closeError = closeResult == 0 || errno == EINTR ? 0 : errno;
  if (writeError != 0) return writeFailureMessage(shownPath, writeError);
  if (closeError != 0) return writeFailureMessage(shownPath, closeError);
  return std::nullopt;
}

}  // namespace brivel::shell
