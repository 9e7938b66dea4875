#include "files/write_file.h"

#include <filesystem>
#include <random>
#include <string>

#include <windows.h>

#include "files/win32/system_text.h"

namespace virk {

namespace {

Failure<std::string> SystemFailure(DWORD error) { return Failure{win32::ErrorText(error)}; }

bool WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(file, bytes.data() + done, want, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

// The name the bytes finally take: the end of the path's links, so that a link stays a link.
std::wstring FinalName(const std::wstring& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(path, ec)) return path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : resolved.wstring();
}

Result<void, std::string> WriteInPlace(const std::wstring& path, std::span<const std::uint8_t> bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemFailure(GetLastError());
  const bool written = WriteAll(file, bytes);
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  if (!written) return SystemFailure(writeError);
  return {};
}

// A hidden name beside the target's that no other file has: created, never reused.
HANDLE CreateTemporary(const std::wstring& target, std::wstring& name) {
  const std::filesystem::path path(target);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    name =
        (path.parent_path() / (L"." + path.filename().wstring() + L"." + std::to_wstring(random() % 1000000)))
            .wstring();
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const std::wstring name = win32::WideName(path);
    if (name.empty()) return false;
    const HANDLE file = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  if (!identity(a, first) || !identity(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

Result<void, std::string> WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::wstring wide = win32::WideName(path);
  if (wide.empty()) return SystemFailure(ERROR_INVALID_NAME);
  const std::wstring target = FinalName(wide);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return Failure{std::string("it is a directory")};
  // A device (COM1, NUL) has no folder to swap a file in.
  if (exists) {
    const HANDLE probe = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      const DWORD type = GetFileType(probe);
      CloseHandle(probe);
      if (type != FILE_TYPE_DISK) return WriteInPlace(target, bytes);
    }
  }
  std::wstring temporary;
  const HANDLE file = CreateTemporary(target, temporary);
  if (file == INVALID_HANDLE_VALUE) return SystemFailure(GetLastError());
  const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  if (!written) {
    DeleteFileW(temporary.c_str());
    return SystemFailure(writeError);
  }
  // A read-only file is replaced all the same and stays read-only, as the old one was.
  const bool readOnly = exists && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly) SetFileAttributesW(target.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (readOnly) SetFileAttributesW(target.c_str(), attributes);
    DeleteFileW(temporary.c_str());
    return SystemFailure(error);
  }
  if (exists) SetFileAttributesW(target.c_str(), attributes);
  return {};
}

}  // namespace virk
