// Reads of what changed in the cog, for a kernel that can read a few longs: runs of
// neighbouring addresses go as one request each.
#include "debugger/mirror_reads.h"

#include <bitset>
#include <vector>

#include "core/instruction.h"

namespace virk {

LinkResult<void> ReadWhatAStepChanged(KernelClient& client, TargetMirror& mirror, std::uint32_t word,
                                      bool endedOnBreak) {
  std::bitset<CogLongs> wanted = client.TakeWritten();
  // A word whose condition is never carries out nothing, a NOP included.
  if (word::WritesResult(word) && word::Condition(word) != 0) wanted.set(word::Destination(word));
  if (endedOnBreak) wanted.set(BreakReturnRegister);
  for (std::uint32_t a = CounterRegister; a < static_cast<std::uint32_t>(CogLongs); ++a)
    if (ChangesByItself(a)) wanted.set(a);

  for (int a = 0; a < CogLongs;) {
    if (!wanted.test(static_cast<std::size_t>(a))) {
      ++a;
      continue;
    }
    int end = a + 1;
    while (end < CogLongs && end - a < MaxCogLongsRead && wanted.test(static_cast<std::size_t>(end))) ++end;
    LinkResult<std::vector<std::uint32_t>> longs = client.ReadCog(a, end - a);
    if (!longs) return Failure(longs.error());
    for (int i = a; i < end; ++i)
      mirror.cogImage[static_cast<std::size_t>(i)] = (*longs)[static_cast<std::size_t>(i - a)];
    a = end;
  }
  return {};
}

}  // namespace virk
