// The settings reader on any bytes. Whatever was read, one save is a fixed point:
// reading the saved text and saving again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/commands.h"
#include "platform/headless/headless.h"
#include "session/session.h"
#include "session/shell/settings.h"

namespace {

std::string SaveAfterReading(std::string_view bytes, virk::HeadlessWindows& windows) {
  virk::Session s;
  s.services.windows = &windows;
  virk::ReadSettings(bytes, s.state, s.shell);
  s.ui.SetChecked(virk::CmdAutoMode, s.shell.autoDis != 0);
  s.ui.SetChecked(virk::CmdViewersOnTop, (s.shell.winMode >> 6) != 0);
  return virk::SettingsText(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  virk::HeadlessWindows windows;
  windows.Open(virk::MainWindow);
  const std::string once =
      SaveAfterReading(std::string_view(reinterpret_cast<const char*>(data), size), windows);
  if (SaveAfterReading(once, windows) != once) std::abort();
  return 0;
}
