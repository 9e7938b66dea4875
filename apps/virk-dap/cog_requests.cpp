// What the cog holds: its one frame, the flags, special registers and labels as
// variables, cog and hub RAM as memory, and the disassembly.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter.h"
#include "core/disassembler.h"
#include "core/instruction_table.h"
#include "core/number_text.h"
#include "listing/labels.h"
#include "request_arguments.h"
#include "session/event_scope.h"
#include "session/exec/symbols.h"
#include "session/link/memory.h"
#include "viewers/viewers.h"

namespace virk::dap {

namespace {

// The client is shown exactly one thread and one frame, so fixed ids are enough.
constexpr int ThreadId = 1;
constexpr int FrameId = 1;
// References start at 1 because 0 tells the client that a variable has no children. 0 is also what
// Variables assumes when the argument is missing, which leads to its error case.
enum ScopeReference : int { FlagsScope = 1, RegistersScope = 2, LabelsScope = 3 };
constexpr int CogBytes = CogLongs * 4;
constexpr int HubBytes = 0x10000;  // what the 16-bit argument of "m" reaches

}  // namespace

void Adapter::Threads(const Request& request) {
  Respond(request, {{"threads", Json::array({{{"id", ThreadId}, {"name", "Debugged cog"}}})}});
}

// The program counter is a long address: the name shows it as it is, while the instruction
// reference counts bytes, so a counter of $010 becomes byte 0x040.
void Adapter::StackTrace(const Request& request) {
  if (!NeedProgram(request)) return;
  const int pc = s_.debugger.mirror.programCounter;
  const std::string place = PlaceName(s_, pc);
  Json frame = {{"id", FrameId},
                {"name", (place.empty() ? std::string("cog") : Latin1ToUtf8(place)) + " @ $" +
                             HexText(static_cast<std::uint32_t>(pc), 3)},
                {"line", 0},
                {"column", 0},
                {"instructionPointerReference", CogReference(pc * 4)}};
  if (const int row = s_.lineMap.RowOf(pc); row != 0) {
    frame["source"] = SourceJson();
    frame["line"] = LineOfRow(row);
    frame["column"] = 1;
  }
  // There is only frame 0, so a client that pages on from a later startFrame gets an empty list,
  // while totalFrames stays 1.
  const bool first = IntArgument(request.arguments, "startFrame", 0) == 0;
  Respond(request,
          {{"stackFrames", first ? Json::array({std::move(frame)}) : Json::array()}, {"totalFrames", 1}});
}

void Adapter::Scopes(const Request& request) {
  Respond(request,
          {{"scopes", Json::array({
                          {{"name", "Flags"}, {"variablesReference", FlagsScope}, {"expensive", false}},
                          {{"name", "Special registers"},
                           {"variablesReference", RegistersScope},
                           {"namedVariables", 16},
                           {"expensive", false}},
                          {{"name", "Labels"}, {"variablesReference", LabelsScope}, {"expensive", false}},
                      })}});
}

// Names are converted because JSON text must be UTF-8. The memory reference is in bytes, so long
// $1F0 refers to byte 0x7C0, and the reference 0 marks a value that cannot be unfolded.
Json Adapter::LongVariable(const std::string& name, int address) const {
  return {{"name", Latin1ToUtf8(name)},
          {"value", CogValueText(EffectiveWord(s_.debugger.mirror, address))},
          {"type", "long $" + HexText(static_cast<std::uint32_t>(address), 3)},
          {"variablesReference", 0},
          {"memoryReference", CogReference(address * 4)}};
}

// Asks only for a program, where SetVariable asks for a stopped cog: the values are taken from the
// mirror.
void Adapter::Variables(const Request& request) {
  if (!NeedProgram(request)) return;
  const TargetMirror& mirror = s_.debugger.mirror;
  Json list = Json::array();
  switch (IntArgument(request.arguments, "variablesReference", 0)) {
    case FlagsScope:
      list.push_back({{"name", "Z"}, {"value", std::to_string(mirror.zeroFlag)}, {"variablesReference", 0}});
      list.push_back({{"name", "C"}, {"value", std::to_string(mirror.carryFlag)}, {"variablesReference", 0}});
      break;
    case RegistersScope:
      // The number of registers listed here has to agree with the 16 that Scopes announces as
      // namedVariables.
      for (std::uint32_t a = FirstSpecialRegister; a < CogLongs; ++a)
        list.push_back(LongVariable(std::string(SpecialRegisterName(a)), static_cast<int>(a)));
      break;
    case LabelsScope:
      for (const ListingLabel& label : ListingLabels(s_.listing))
        list.push_back(LongVariable(label.name, label.address));
      break;
    default:
      Fail(request, "no such variables");
      return;
  }
  Respond(request, {{"variables", std::move(list)}});
}

// Scope, name, address and value are checked in that order, each with its own message, and nothing
// is written until all of them have passed.
void Adapter::SetVariable(const Request& request) {
  if (!NeedStopped(request)) return;
  const std::int64_t scope = IntArgument(request.arguments, "variablesReference", 0);
  const std::string name = StringArgument(request.arguments, "name");
  if (scope == FlagsScope) {
    Fail(request, "the flags cannot be written: the kernel has no command for them");
    return;
  }
  // An unknown scope leaves the address empty and so fails like an unknown name. The lookup itself
  // gets only the name, not the scope it was shown in.
  const std::optional<int> address =
      scope == RegistersScope || scope == LabelsScope ? NamedAddress(s_, name) : std::nullopt;
  if (!address) {
    Fail(request, "no long named '" + Quoted(name) + "'");
    return;
  }
  if (*address < ProgramStart) {
    Fail(request, "longs $000 to $00B hold the debug kernel, which does not let them be written");
    return;
  }
  const std::optional<std::uint32_t> value = ParseTypedLong(StringArgument(request.arguments, "value"));
  if (!value) {
    Fail(request, "a long is written as $hex, 0xhex, %binary or a decimal number");
    return;
  }
  {
    // The block closes the event scope before the answer is put together.
    const EventScope eventScope(s_);
    WriteUserLong(s_, *address, *value);
  }
  // The answer is read back from the mirror instead of echoing what was typed, so it has the same
  // form as in Variables.
  Respond(request, {{"value", CogValueText(EffectiveWord(s_.debugger.mirror, *address))}});
}

// A range that runs past the end is answered in part. For 32 bytes from cog byte 0x7F0, with 0x800
// bytes in the space, 16 are returned and 16 are counted as unreadable.
void Adapter::ReadMemory(const Request& request) {
  if (!NeedStopped(request)) return;
  const Result<MemoryPlace, std::string> place = MemoryArgument(request.arguments);
  if (!place) {
    Fail(request, place.error());
    return;
  }
  const std::int64_t size = place->space == Space::Cog ? CogBytes : HubBytes;
  // The clamp turns a negative count into 0 and keeps a huge one within the size of the space,
  // which also bounds the unreadable count reported below.
  const std::int64_t count = std::clamp<std::int64_t>(IntArgument(request.arguments, "count", 0), 0, size);
  const std::int64_t start = place->byte + IntArgument(request.arguments, "offset", 0);
  // A start outside the space is no failure: the client gets an address, no data and the whole
  // count as unreadable. A negative start is reported as address 0.
  if (start < 0 || start >= size) {
    Respond(request,
            {{"address", ByteAddress(std::max<std::int64_t>(start, 0))}, {"unreadableBytes", count}});
    return;
  }
  const std::int64_t readable = std::min(count, size - start);
  std::vector<std::uint8_t> bytes;
  if (place->space == Space::Cog) {
    bytes = ReadCogBytes(s_, start, readable);
  } else {
    // Unlike the cog branch, this read runs inside an event scope and may bring nothing, in which
    // case the latest entry of errors_ gives the reason if there is one.
    const EventScope scope(s_);
    std::optional<std::vector<std::uint8_t>> hub =
        ReadHubBytes(s_, static_cast<std::uint32_t>(start), readable);
    if (!hub) {
      Fail(request, errors_.empty() ? "hub RAM did not come" : errors_.back());
      return;
    }
    bytes = std::move(*hub);
  }
  Respond(request, {{"address", ByteAddress(start)},
                    {"data", Base64Encode(bytes.data(), bytes.size())},
                    {"unreadableBytes", count - readable}});
}

void Adapter::WriteMemory(const Request& request) {
  if (!NeedStopped(request)) return;
  const Result<MemoryPlace, std::string> place = MemoryArgument(request.arguments);
  if (!place) {
    Fail(request, place.error());
    return;
  }
  if (place->space == Space::Hub) {
    Fail(request, "hub RAM cannot be written: the kernel has no command for it");
    return;
  }
  const std::optional<std::string> data = Base64Decode(StringArgument(request.arguments, "data"));
  if (!data) {
    Fail(request, "\"data\" is not base64");
    return;
  }
  const std::int64_t start = place->byte + IntArgument(request.arguments, "offset", 0);
  const auto size = static_cast<std::int64_t>(data->size());
  // The end may equal CogBytes: 4 bytes at 0x7FC end exactly at 0x800 and still fit.
  if (start < 0 || start + size > CogBytes) {
    Fail(request, "the bytes do not fit in cog RAM (0x000 to 0x7FF)");
    return;
  }
  // The kernel's own longs take no write: only the bytes after them are written.
  constexpr std::int64_t KernelBytes = ProgramStart * 4;
  // Counts the leading bytes that fall on the kernel's longs, which end at byte 48. For 8 bytes at
  // 0x02C, 48 - 44 gives 4 skipped and 4 to write from 0x030; a start at or past 48 gives 0.
  const std::int64_t skipped = std::clamp<std::int64_t>(KernelBytes - start, 0, size);
  // The test for size lets an empty write through, since 0 skipped of 0 bytes would otherwise
  // count as refused.
  if (size > 0 && skipped == size) {
    Fail(request,
         "no byte written: longs $000 to $00B (bytes 0x000 to 0x02F) hold the debug kernel, which does "
         "not let them be written");
    return;
  }
  {
    const EventScope scope(s_);
    (void)WriteCogBytes(s_, start + skipped,
                        std::string_view(*data).substr(static_cast<std::size_t>(skipped)));
  }
  // The offset is sent only when bytes were skipped, and tells the client how far after the
  // requested start the written bytes begin.
  Json body = {{"bytesWritten", size - skipped}};
  if (skipped > 0) body["offset"] = skipped;
  Respond(request, std::move(body));
}

// The answer has one entry for each instruction asked for, up to 4096, with blank invalid ones
// outside cog RAM, so that the client can place entries by their position.
void Adapter::Disassemble(const Request& request) {
  if (!NeedProgram(request)) return;
  const std::optional<MemoryPlace> place =
      ParseReference(StringArgument(request.arguments, "memoryReference"));
  if (!place || place->space != Space::Cog) {
    Fail(request, "disassembly is of cog RAM: a reference cog:0xAAA");
    return;
  }
  const std::int64_t count =
      std::clamp<std::int64_t>(IntArgument(request.arguments, "instructionCount", 0), 0, 4096);
  const std::int64_t byte = place->byte + IntArgument(request.arguments, "offset", 0);
  // Division in C++ rounds towards zero, so negative bytes are shifted by 3 first to round down:
  // byte -1 gives -4 / 4 = -1, and byte -5 gives -8 / 4 = -2.
  const std::int64_t first =
      (byte >= 0 ? byte / 4 : (byte - 3) / 4) + IntArgument(request.arguments, "instructionOffset", 0);
  Json list = Json::array();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t a = first + i;
    if (a < 0 || a >= CogLongs) {
      // Decimal below 0: a hexadecimal text has no sign.
      list.push_back({{"address", a < 0 ? std::to_string(a * 4) : ByteAddress(a * 4)},
                      {"instruction", ""},
                      {"presentationHint", "invalid"}});
      continue;
    }
    const int address = static_cast<int>(a);
    const std::uint32_t word = EffectiveWord(s_.debugger.mirror, address);
    std::string bytes;
    // The lowest byte comes first, so the long $A0BC0001 is shown as 01 00 BC A0.
    for (int k = 0; k < 4; ++k) bytes += (k ? " " : "") + HexText((word >> (8 * k)) & 0xFFu, 2);
    Json entry = {
        {"address", ByteAddress(a * 4)}, {"instructionBytes", bytes}, {"instruction", DisassembleText(word)}};
    // An address without a listing row gets neither a location nor a symbol, only its bytes and
    // text.
    if (const int row = s_.lineMap.RowOf(address); row != 0) {
      entry["location"] = SourceJson();
      entry["line"] = LineOfRow(row);
      if (const std::string symbol = PlaceName(s_, address); !symbol.empty())
        entry["symbol"] = Latin1ToUtf8(symbol);
    }
    list.push_back(std::move(entry));
  }
  Respond(request, {{"instructions", std::move(list)}});
}

}  // namespace virk::dap
