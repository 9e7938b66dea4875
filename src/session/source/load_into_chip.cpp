// The chip loaded from VIRK: "Load into &Chip..." for an image, and a source built as every entry
// point builds it; both connect to the kernel the image starts with the load sequence.
#include <string>

#include "asm/assembler.h"
#include "core/commands.h"
#include "files/path_name.h"
#include "link/port_names.h"
#include "session/link/chip_loader.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"
#include "spinc/program_build.h"

namespace virk {

namespace {

std::string FileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ShowBox(Session& s, const std::string& text) {
  if (s.services.windows) s.services.windows->ErrorBox(text);
}

// A failed load: field 1 says so and the box why (an open that failed has shown its own).
void TellFailure(Session& s, const LoadError& error) {
  s.ui.SetStatus(StatusMessageField, "Load into chip failed");
  if (error.fault != LoadFault::NoPort) ShowBox(s, error.text);
}

}  // namespace

ProgressSink StatusProgress(Session& s, const std::string& name) {
  return [&s, name, percent = -1](const LoadProgress& p) mutable {
    std::string text = "Loading " + name + ": ";
    switch (p.stage) {
      case LoadStage::Reset:
      case LoadStage::Handshake:
      case LoadStage::FallBack:
        text += "looking for the chip";
        break;
      case LoadStage::Sending: {
        const int now = p.total > 0 ? static_cast<int>(100 * p.done / p.total) : 0;
        if (now == percent) return;
        percent = now;
        text += std::to_string(now) + "%";
        break;
      }
      case LoadStage::Checksum:
      case LoadStage::Programming:
      case LoadStage::Verifying:
      case LoadStage::Done:
        text += "waiting for the chip";
        break;
    }
    s.ui.SetStatus(StatusMessageField, text);
    // The windows repaint between the chunks.
    if (s.services.windows) s.services.windows->TakeOnePendingEvent();
  };
}

void CommandLoadIntoChip(Session& s) {
  WindowSystem* windows = s.services.windows;
  if (!windows) return;
  const std::string path = windows->OpenFileDialog("Load into Chip", s.shell.lastChipImage,
                                                   "Propeller image|*.binary;*.eeprom|All Files|*.*");
  if (path.empty()) return;
  const std::string name = FileName(path);
  const auto result = LoadImageIntoChip(s, path, LoadTarget::Ram, StatusProgress(s, name));
  if (!result) {
    TellFailure(s, result.error());
    return;
  }
  s.ui.SetStatus(StatusMessageField, name + " loaded into the chip");
  LoadSequence(s, LoadStart::SkipLinkOpen);
}

bool DebugOnBoard(Session& s, const std::string& device, const std::string& source,
                  const ProgressSink& progress, std::map<std::string, std::uint32_t>* constants) {
  if (!ChoosePort(s.state, device)) {
    ShowBox(s, "Not a serial port: \"" + device + "\" (give a device path such as /dev/ttyUSB0)");
    return false;
  }
  spinc::CompileOptions options;
  options.kernelFolder = PathOf(s.shell.kernelFolder);
  const spinc::BuildResult built = spinc::BuildProgram(PathOf(source), options);
  if (!built) {
    const pasm::Diagnostic& fault = built.error();
    ShowBox(s, fault.line == 0 ? fault.file + ": " + fault.message : fault.Text());
    return false;
  }
  if (constants) *constants = built->constants;
  const auto result =
      LoadBytesIntoChip(s, built->binary, boot::ImageKind::Binary, source, LoadTarget::Ram, progress);
  if (!result) {
    TellFailure(s, result.error());
    return false;
  }
  s.state.sourcePath = source;
  LoadSequence(s, LoadStart::Booted);
  return true;
}

}  // namespace virk
