// Line breakpoints, logpoints and instruction breakpoints: the client's lines and
// references become cog addresses, the debugger's breakpoints hold them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "adapter.h"
#include "files/path_name.h"
#include "request_arguments.h"
#include "session/exec/exec.h"

namespace virk::dap {

namespace {

// The exclusive upper limit for a byte offset into cog RAM; dividing an offset below it by 4 gives
// a long address below CogLongs.
constexpr int CogBytes = CogLongs * 4;
// A logpoint's message is output at every hit: longer ones are cut.
constexpr std::size_t MaxLogMessageBytes = 1024;
// Lines beyond any listing, held inside int with room for the adapter's sums.
constexpr std::int64_t MaxLine = std::int64_t{1} << 30;

// Wraps the bare value in an object so that IntArgument can read it, with 0 for a missing line.
// The clamp comes before the cast, so a huge number from the client cannot overflow int.
int LineArgument(const Json& value) {
  return static_cast<int>(std::clamp(IntArgument(Json{{"line", value}}, "line", 0), -MaxLine, MaxLine));
}

std::string LogMessage(std::string text) {
  if (text.size() <= MaxLogMessageBytes) return text;
  // text[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte, the cut
  // moves back to the start of that character, so none is split. A three-byte character at 1023 to
  // 1025 moves the cut from 1024 to 1023. The dots come on top of the limit.
  std::size_t cut = MaxLogMessageBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text + "...";
}

}  // namespace

int Adapter::RowOfLine(int line) const {
  const std::int64_t row =
      std::int64_t{line} - (linesStartAt1_ ? 1 : 0) - std::int64_t{s_.listing.FirstSourceLine()};
  return row >= 0 && row < s_.listing.RowCount() ? static_cast<int>(row) : -1;
}

// The inverse of RowOfLine, without its range check: the caller must pass a row of the listing.
int Adapter::LineOfRow(int row) const {
  return row + s_.listing.FirstSourceLine() + (linesStartAt1_ ? 1 : 0);
}

bool Adapter::IsSource(const Json& source) const {
  const std::string path = StringArgument(source, "path");
  if (path.empty() || sourcePath_.empty()) return false;
  std::error_code ec;
  // The client may spell the path differently, so it is made canonical first. With ec a file
  // system error does not throw.
  return SamePath(NameOf(std::filesystem::weakly_canonical(PathOf(path), ec)), sourcePath_);
}

Json Adapter::SourceJson() const {
  return {{"name", NameOf(PathOf(sourcePath_).filename())}, {"path", sourcePath_}};
}

void Adapter::SetBreakpoints(const Request& request) {
  const Json& args = request.arguments;
  const auto source = args.find("source");
  if (source == args.end() || !source->is_object()) {
    Fail(request, "setBreakpoints needs a \"source\"");
    return;
  }
  std::vector<LineBreakpoint> wanted;
  if (const auto list = args.find("breakpoints"); list != args.end() && list->is_array()) {
    for (const Json& b : *list) {
      if (!b.is_object()) continue;
      wanted.push_back(
          {LineArgument(b.value("line", Json())), LogMessage(StringArgument(b, "logMessage")), 0});
    }
  } else if (const auto lines = args.find("lines"); lines != args.end() && lines->is_array()) {
    for (const Json& line : *lines)
      if (line.is_number_integer()) wanted.push_back({LineArgument(line), "", 0});
  }
  // Before a program is loaded there is no path to compare, so the lines are kept and answered as
  // unverified.
  const bool ours = sourcePath_.empty() || IsSource(*source);
  // Ids are new for every request, so an id still waiting from an earlier request matches no
  // breakpoint held now.
  for (LineBreakpoint& b : wanted) b.id = nextBreakpointId_++;
  Json body = Json::array();
  if (ours) {
    lineBreakpoints_ = std::move(wanted);
    ApplyBreakpoints();
    body = LineBreakpointsJson();
    // The message text serves as the mark of a waiting breakpoint: it must stay identical to the
    // one LineBreakpointsJson writes.
    for (const Json& b : body)
      if (b.value("message", "") == "set when the cog next stops") waitingIds_.push_back(b.value("id", 0));
  } else {
    // Another file's breakpoints are answered but not stored; those of the debugged source stay as
    // they are.
    for (const LineBreakpoint& b : wanted)
      body.push_back(
          {{"id", b.id}, {"verified", false}, {"line", b.line}, {"message", "not the debugged source"}});
  }
  Respond(request, {{"breakpoints", std::move(body)}});
}

void Adapter::SetInstructionBreakpoints(const Request& request) {
  std::vector<InstructionBreakpoint> wanted;
  const auto list = request.arguments.find("breakpoints");
  if (list != request.arguments.end() && list->is_array()) {
    for (const Json& b : *list) {
      if (!b.is_object()) continue;
      InstructionBreakpoint bp;
      bp.id = nextBreakpointId_++;
      const std::optional<MemoryPlace> place = ParseReference(StringArgument(b, "instructionReference"));
      if (place && place->space == Space::Cog) {
        const std::int64_t byte = place->byte + IntArgument(b, "offset", 0);
        // References count bytes, breakpoints count longs: byte 16 with offset 4 gives address 5,
        // while byte 18 is no multiple of 4 and gives -1.
        bp.address = byte >= 0 && byte < CogBytes && byte % 4 == 0 ? static_cast<int>(byte / 4) : -1;
      }
      wanted.push_back(bp);
    }
  }
  // The new list replaces the old one whole, so an empty or missing list clears all instruction
  // breakpoints.
  instructionBreakpoints_ = std::move(wanted);
  ApplyBreakpoints();
  Json body = Json::array();
  for (const InstructionBreakpoint& b : instructionBreakpoints_) {
    Json entry = {{"id", b.id}};
    const int row = s_.lineMap.RowOf(b.address);
    if (b.address < 0) {
      entry["verified"] = false;
      entry["message"] = "not a long of cog RAM (a reference cog:0xAAA, a multiple of 4 below 0x800)";
    } else if (row == 0) {
      entry["verified"] = false;
      entry["message"] = "no line of the listing holds this address";
    } else {
      entry["verified"] = !BreakpointsWait();
      if (BreakpointsWait()) {
        entry["message"] = "set when the cog next stops";
        waitingIds_.push_back(b.id);
      }
      entry["instructionReference"] = CogReference(b.address * 4);
      entry["line"] = LineOfRow(row);
      entry["source"] = SourceJson();
    }
    body.push_back(std::move(entry));
  }
  Respond(request, {{"breakpoints", std::move(body)}});
}

void Adapter::SetExceptionBreakpoints(const Request& request) {
  Respond(request, {{"breakpoints", Json::array()}});
}

// Builds the wanted set afresh from both lists, then changes only what differs in the debugger.
// Where line breakpoints share an address, a logpoint decides the kind in either order, the first
// message stays and the last id counts.
void Adapter::ApplyBreakpoints() {
  std::map<int, BreakKind> wanted;
  breakpointIdAt_.clear();
  logMessageAt_.clear();
  for (const LineBreakpoint& b : lineBreakpoints_) {
    const int address = RowOwnAddress(s_, RowOfLine(b.line));
    if (address < 0) continue;
    breakpointIdAt_[address] = b.id;
    if (b.logMessage.empty()) {
      wanted.try_emplace(address, BreakKind::Break);
    } else {
      wanted[address] = BreakKind::Watch;
      logMessageAt_.try_emplace(address, b.logMessage);
    }
  }
  // An instruction breakpoint stops the cog even where a logpoint stands.
  for (const InstructionBreakpoint& b : instructionBreakpoints_) {
    // Row 0 means that no line holds the address. This test is also what drops the -1 of an
    // unusable reference.
    if (s_.lineMap.RowOf(b.address) == 0) continue;
    wanted[b.address] = BreakKind::Break;
    breakpointIdAt_[b.address] = b.id;
    logMessageAt_.erase(b.address);
  }
  Breakpoints& breakpoints = s_.debugger.breakpoints;
  // A copy, so that Remove does not change the map being walked.
  const std::map<int, BreakKind> before = breakpoints.All();
  for (const auto& [address, kind] : before)
    if (!wanted.contains(address)) breakpoints.Remove(address);
  for (const auto& [address, kind] : wanted)
    if (breakpoints.At(address) != kind) breakpoints.Set(address, kind);
}

bool Adapter::BreakpointsWait() const {
  // Without a started, connected session nothing has to wait. planting_ overrides the rest while
  // TellPlantedBreakpoints reports.
  return !planting_ && started_ && !terminated_ && s_.debugger.client.Connected() &&
         !s_.debugger.execution.IsStopped();
}

void Adapter::TellPlantedBreakpoints() {
  if (waitingIds_.empty()) return;
  // Taking the ids out first means each waiting breakpoint is told at most once.
  std::vector<int> waiting = std::exchange(waitingIds_, {});
  // Must be set before LineBreakpointsJson is called, which asks BreakpointsWait whether an entry
  // is verified.
  planting_ = true;
  const auto told = [&waiting](int id) {
    return std::find(waiting.begin(), waiting.end(), id) != waiting.end();
  };
  // Only those the client still holds; the stop plants them at the run that follows.
  for (const Json& b : LineBreakpointsJson()) {
    // With planting_ set, an entry is unverified only for want of a program or an address, and
    // then there is nothing to tell.
    if (told(b.value("id", 0)) && b.value("verified", false))
      Send(Event("breakpoint", {{"reason", "changed"}, {"breakpoint", b}}));
  }
  for (const InstructionBreakpoint& b : instructionBreakpoints_) {
    if (!told(b.id)) continue;
    const int row = s_.lineMap.RowOf(b.address);
    Send(Event("breakpoint", {{"reason", "changed"},
                              {"breakpoint",
                               {{"id", b.id},
                                {"verified", true},
                                {"instructionReference", CogReference(b.address * 4)},
                                {"line", LineOfRow(row)},
                                {"source", SourceJson()}}}}));
  }
  // From here on, breakpoints set while the cog runs wait again.
  planting_ = false;
}

// One entry for each held breakpoint, in the order the client sent them. The address is looked up
// anew each time, so the answer follows the listing now loaded.
Json Adapter::LineBreakpointsJson() const {
  Json body = Json::array();
  for (const LineBreakpoint& b : lineBreakpoints_) {
    Json entry = {{"id", b.id}, {"line", b.line}};
    const int address = RowOwnAddress(s_, RowOfLine(b.line));
    if (sourcePath_.empty()) {
      entry["verified"] = false;
      entry["message"] = "no program loaded yet";
    } else if (address < 0) {
      entry["verified"] = false;
      entry["message"] = "no cog address on this line";
    } else if (BreakpointsWait()) {
      // The kernel cannot write cog RAM while the cog runs.
      entry["verified"] = false;
      entry["message"] = "set when the cog next stops";
      entry["source"] = SourceJson();
      entry["instructionReference"] = CogReference(address * 4);
    } else {
      entry["verified"] = true;
      entry["source"] = SourceJson();
      entry["instructionReference"] = CogReference(address * 4);
    }
    body.push_back(std::move(entry));
  }
  return body;
}

}  // namespace virk::dap
