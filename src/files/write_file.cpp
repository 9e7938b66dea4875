#include "files/write_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virk {

namespace {

Failure<std::string> SystemFailure(int errorNumber) {
  return Failure{std::string(std::strerror(errorNumber))};
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The name the bytes finally take: the end of the path's links, so that a link stays a link.
std::string FinalName(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// A hidden name beside path's, for mkostemp.
std::string TemporaryPattern(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".XXXXXX";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
}

// The mode a new file would get, or the one the old file had.
mode_t ModeFor(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

Result<void, std::string> WriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return SystemFailure(errno);
  const bool written = WriteAll(fd, bytes);
  const int writeError = errno;
  if (close(fd) != 0 && written) return SystemFailure(errno);
  if (!written) return SystemFailure(writeError);
  return {};
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Result<void, std::string> WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string target = FinalName(path);
  struct stat info {};
  // A terminal, /dev/null or a pipe has no folder to swap a file in.
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return Failure{std::string("it is a directory")};
    return WriteInPlace(target, bytes);
  }
  const std::string pattern = TemporaryPattern(target);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return SystemFailure(errno);
  const std::string temporary = name.data();
  const bool written = WriteAll(fd, bytes) && fchmod(fd, ModeFor(target)) == 0 && fsync(fd) == 0;
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    const int error = !written ? writeError : errno;
    unlink(temporary.c_str());
    return SystemFailure(error);
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return SystemFailure(error);
  }
  return {};
}

}  // namespace virk
