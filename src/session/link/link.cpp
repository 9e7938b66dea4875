// The serial link to the debug kernel as the session shows it: opening and closing
// the port, its faults in the status bar, and the exchanges' failures in boxes.
#include "session/link/link.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/number_text.h"
#include "session/session.h"

namespace virk {

namespace {

void ShowError(Session& s, const std::string& text) {
  if (s.services.windows) s.services.windows->ErrorBox(text);
}

}  // namespace

LinkPresenter::LinkPresenter(Session& s) : s_(s) { s_.debugger.client.SetObserver(this); }

void LinkPresenter::LinkLost() { s_.ui.SetChecked(CmdComOpenClose, false); }

// Field 1 tells the fault until it is mended; the texts of later commands wait.
void LinkPresenter::LinkFaultChanged(LinkFault before, LinkFault now) {
  if (now == LinkFault::Lost) {
    s_.ui.HoldStatus(StatusMessageField, ComPortLostText);
  } else if (now == LinkFault::NotResponding) {
    s_.ui.HoldStatus(StatusMessageField, ComPortNotRespondingText);
  } else if (before != LinkFault::None) {
    s_.ui.ReleaseStatus(StatusMessageField);
  }
}

bool LinkOpen(const Session& s) { return s.debugger.client.Connected(); }

void MarkLinkLost(Session& s) { s.debugger.client.MarkLost(); }

bool RefusedForLostLink(Session& s) { return s.debugger.client.RefusedForLoss(); }

void OpenLink(Session& s) {
  DebugState& st = s.state;
  KernelClient& client = s.debugger.client;
  s.ui.SetChecked(CmdComOpenClose, true);
  if (client.Connected()) return;

  // The built-in port number on a first start is nobody's choice: say how to begin
  // instead of failing on a device nobody named.
  if (!s.shell.portChosen && st.comPort.empty()) {
    s.ui.SetChecked(CmdComOpenClose, false);
    s.ui.SetStatus(StatusMessageField, HowToConnectText);
    return;
  }
  const LinkMode mode = s.ui.Checked(CmdCdcMode) ? LinkMode::Cdc : LinkMode::Normal;
  const std::string path = PortDevicePath(st);
  SerialOpenError error = SerialOpenError::NotFound;
  if (s.services.serial && !path.empty()) {
    SerialOpenResult result = s.services.serial->Open(path, mode);
    if (result) {
      // What ran before a loss is not known: no report of it is awaited.
      if (client.Fault() == LinkFault::Lost) s.debugger.execution.Reset();
      client.Attach(std::move(*result));
    } else {
      error = result.error();
    }
  }
  if (client.Connected()) {
    s.ui.SetStatus(StatusMessageField, "COM port " + path + " open");
    return;
  }

  // The box names the port, so a wrong number or path shows itself.
  std::string text = std::string(ComPortNotFoundText) + "\n" + (path.empty() ? "no port chosen" : path);
  if (error == SerialOpenError::Busy) {
    text += " is busy: another program holds it.";
  } else if (error == SerialOpenError::PermissionDenied) {
    text += "\nNo permission to open " + path +
            ": add your user to the dialout group (sudo usermod -aG dialout $USER) and log in again.";
  }
  ShowError(s, text);
  s.ui.SetChecked(CmdComOpenClose, false);
}

void CloseLink(Session& s) {
  if (!s.debugger.client.Connected()) return;
  s.debugger.client.Detach();
  s.ui.SetStatus(StatusMessageField, "COM port " + PortDevicePath(s.state) + " closed");
}

DumpOutcome DumpCogSilently(Session& s) {
  const LinkResult<CogWords> dump = s.debugger.client.Dump();
  if (dump) {
    s.debugger.mirror.cogImage = *dump;
    return DumpOutcome::Dumped;
  }
  return dump.error().kind == LinkErrorKind::ShortAnswer ? DumpOutcome::Unanswered : DumpOutcome::NoLink;
}

bool DumpCog(Session& s) {
  const DumpOutcome outcome = DumpCogSilently(s);
  // A device that went away says so by itself: "COM port lost".
  if (outcome == DumpOutcome::Unanswered) ShowDumpFailure(s);
  return outcome == DumpOutcome::Dumped;
}

void ShowDumpFailure(Session& s) {
  ShowError(s, NoDumpText);
  s.ui.SetStatus(StatusMessageField, NoResponseText);
}

void AskKernelInfo(Session& s) {
  if (!s.debugger.client.Connected()) return;
  if (const LinkResult<std::uint32_t> address = s.debugger.client.Info(); address)
    s.ui.SetStatusField0("@$" + HexText(*address) + " in MainRAM");
  s.listing.MarkAddressRow(s.lineMap, ProgramStart, CurrentLineColour);
  s.debugger.mirror.programCounter = ProgramStart;
  s.shell.cogAtStart = s.debugger.client.Connected();
}

bool ReadHubBlockOnWire(Session& s, std::uint32_t address) {
  const LinkResult<HubBlockData> block = s.debugger.client.ReadHub(address);
  if (block) {
    s.debugger.mirror.hubBlock = *block;
    return true;
  }
  if (block.error().kind == LinkErrorKind::ShortAnswer)
    ShowError(s, "no data " + std::to_string(block.error().received));
  return false;
}

void UseSimulatorPort(Session& s, const std::string& device) {
  if (s.shell.simulatorPort.empty()) s.shell.portBeforeSimulator = s.state.comPort;
  s.shell.simulatorPort = device;
  s.state.comPort = device;
}

bool PutOnSimulatedBoard(Session& s, const std::string& source) {
  if (!s.services.board) return false;
  auto started = s.services.board->Start(source);
  if (!started) {
    ShowError(s, started.error());
    return false;
  }
  CloseLink(s);
  UseSimulatorPort(s, *started);
  return true;
}

void CommandComPort(Session& s) {
  DebugState& st = s.state;
  std::optional<std::string> answer;
  if (s.services.windows) {
    const std::vector<std::string> found =
        s.services.serial ? s.services.serial->FoundPorts() : std::vector<std::string>{};
    answer = s.services.windows->ChoiceDialog("ComPort", "Which COM connects to the Propeller?", PortName(st),
                                              found);
  }
  // A cancelled dialog answers "", which changes nothing.
  if (ChoosePort(st, answer.value_or(""))) s.shell.portChosen = true;
  std::string text = "COM Port = " + PortName(st);
  const std::string device = PortDevicePath(st);
  std::error_code error;
  if (!device.empty() && !std::filesystem::exists(device, error)) text += " - " + device + " does not exist";
  s.ui.SetStatus(StatusMessageField, text);
}

void CommandComOpenClose(Session& s) {
  if (s.ui.Checked(CmdComOpenClose)) {
    s.ui.SetChecked(CmdComOpenClose, false);
    CloseLink(s);
  } else {
    OpenLink(s);
  }
}

void CommandCdcMode(Session& s) { s.ui.SetChecked(CmdCdcMode, !s.ui.Checked(CmdCdcMode)); }

}  // namespace virk
