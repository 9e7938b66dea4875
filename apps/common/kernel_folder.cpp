#include "kernel_folder.h"

#include <system_error>

namespace virk::apps {

std::filesystem::path KernelFolder() {
  std::error_code ec;
  const std::filesystem::path installed = VIRK_INSTALLED_KERNEL_DIR;
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return VIRK_SOURCE_KERNEL_DIR;
}

}  // namespace virk::apps
