#include "files/read_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virk {

namespace {

Failure<FileProblem> Problem(FileError kind, int errorNumber = 0) {
  return Failure{FileProblem{kind, 0, errorNumber != 0 ? std::strerror(errorNumber) : ""}};
}

Failure<FileProblem> OpenFailure(int errorNumber) {
  if (errorNumber == ENOENT || errorNumber == ENOTDIR) return Problem(FileError::NotFound);
  return Problem(FileError::Unreadable, errorNumber);
}

Failure<FileProblem> TooLarge(std::uintmax_t size) {
  return Failure{FileProblem{FileError::TooLarge, size, ""}};
}

// Sorts out what is not a plain file before anything could wait on it.
std::optional<Failure<FileProblem>> Refusal(const struct stat& info, std::uintmax_t limit) {
  if (S_ISDIR(info.st_mode)) return Problem(FileError::Directory);
  if (!S_ISREG(info.st_mode)) return Problem(FileError::NotRegular);
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > limit) return TooLarge(size);
  return std::nullopt;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileContents ReadRegularFile(const std::string& path, std::uintmax_t limit) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return OpenFailure(errno);
  if (auto refused = Refusal(info, limit)) return *refused;

  // Non-blocking, so that a file swapped for a FIFO after the check cannot hold us.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) return OpenFailure(errno);
  if (fstat(file.Get(), &info) != 0) return Problem(FileError::Unreadable, errno);
  if (auto refused = Refusal(info, limit)) return *refused;

  // One byte past the limit is enough to notice a file that grew beyond it.
  const std::uintmax_t most = limit + 1;
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < most) {
    if (got == bytes.size()) {
      const std::uintmax_t grown = got + std::max<std::size_t>(got, 65536);
      bytes.resize(static_cast<std::size_t>(std::min(most, grown)));
    }
    const ssize_t n = read(file.Get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Problem(FileError::Unreadable, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return TooLarge(got);
  bytes.resize(got);
  return bytes;
}

}  // namespace virk
