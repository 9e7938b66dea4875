#include "kernel_folder.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace virk::apps {

namespace {

// On Windows the kernel folder is the one beside the program, as the zip lays it out.
std::filesystem::path InstalledFolder() {
#ifdef _WIN32
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      return std::filesystem::path(self).parent_path() / "kernel";
    }
    self.resize(self.size() * 2);
  }
#else
  return VIRK_INSTALLED_KERNEL_DIR;
#endif
}

}  // namespace

std::filesystem::path KernelFolder() {
  std::error_code ec;
  const std::filesystem::path installed = InstalledFolder();
  if (!installed.empty() && std::filesystem::is_directory(installed, ec)) return installed;
  return VIRK_SOURCE_KERNEL_DIR;
}

}  // namespace virk::apps
