// The texts of a refused read, the same on every system.
#include <string>

#include "files/read_file.h"

namespace virk {

std::string FileProblem::Message(const std::string& path) const {
  switch (kind) {
    case FileError::NotFound:
      return "File not found: " + path;
    case FileError::Directory:
      return path + " is a directory";
    case FileError::NotRegular:
      return path + " is not a regular file";
    case FileError::TooLarge:
      return path + " is too large (" + std::to_string(size) + " bytes)";
    case FileError::Unreadable:
      return "Cannot read " + path + ": " + reason;
  }
  return {};
}

}  // namespace virk
