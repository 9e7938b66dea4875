// Reads of what changed in the cog, for a kernel that can read a few longs: runs of
// neighbouring addresses go as one request each.
#include "debugger/mirror_reads.h"

#include <bitset>
#include <vector>

#include "core/instruction.h"

namespace virk {

namespace {

// Reads the addresses `wanted` names into the mirror, neighbours as one request.
LinkResult<void> ReadWanted(KernelClient& client, TargetMirror& mirror, const std::bitset<CogLongs>& wanted) {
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

}  // namespace

LinkResult<void> ReadWhatARunChanged(KernelClient& client, TargetMirror& mirror) {
  (void)client.TakeWritten();  // the sums show what the writes did
  const LinkResult<std::array<std::uint32_t, CogSumBlocks>> sums = client.CogSums();
  if (!sums) return Failure(sums.error());
  std::bitset<CogLongs> wanted;
  for (int block = 0; block < CogSumBlocks; ++block) {
    if (CogBlockSum(mirror.cogImage, block) == (*sums)[static_cast<std::size_t>(block)]) continue;
    for (int i = 0; i < CogSumBlockLongs; ++i)
      wanted.set(static_cast<std::size_t>(block * CogSumBlockLongs + i));
  }
  for (std::uint32_t a = CounterRegister; a < static_cast<std::uint32_t>(CogLongs); ++a)
    if (ChangesByItself(a)) wanted.set(a);
  if (LinkResult<void> read = ReadWanted(client, mirror, wanted); !read) return read;
  // What came must add up to what the kernel summed: a byte lost or changed on the way shows.
  for (int block = 0; block < CogSumBlocks; ++block)
    if (CogBlockSum(mirror.cogImage, block) != (*sums)[static_cast<std::size_t>(block)]) {
      client.FallBack();
      return Failure(LinkError{LinkErrorKind::ShortAnswer, 0});
    }
  return {};
}

LinkResult<void> ReadWhatAStepChanged(KernelClient& client, TargetMirror& mirror, std::uint32_t word,
                                      bool endedOnBreak) {
  std::bitset<CogLongs> wanted = client.TakeWritten();
  // A word whose condition is never carries out nothing, a NOP included.
  if (word::WritesResult(word) && word::Condition(word) != 0) wanted.set(word::Destination(word));
  if (endedOnBreak) wanted.set(BreakReturnRegister);
  for (std::uint32_t a = CounterRegister; a < static_cast<std::uint32_t>(CogLongs); ++a)
    if (ChangesByItself(a)) wanted.set(a);

  if (LinkResult<void> read = ReadWanted(client, mirror, wanted); !read) return read;
  if (client.LineRate() == StandardLineRate || !client.Features().Has(KernelFeature::SumRuns)) return {};
  // A faster line may change a byte and keep the length: the blocks that were read must add up.
  std::bitset<CogSumBlocks> touched;
  for (int a = 0; a < CogLongs; ++a)
    if (wanted.test(static_cast<std::size_t>(a)) && !OutsideCogSums(static_cast<std::uint32_t>(a)))
      touched.set(static_cast<std::size_t>(a / CogSumBlockLongs));
  for (int first = 0; first < CogSumBlocks;) {
    if (!touched.test(static_cast<std::size_t>(first))) {
      ++first;
      continue;
    }
    int end = first + 1;
    while (end < CogSumBlocks && touched.test(static_cast<std::size_t>(end))) ++end;
    const LinkResult<std::vector<std::uint32_t>> sums = client.CogSumRun(first, end - first);
    if (!sums) return Failure(sums.error());
    for (int block = first; block < end; ++block)
      if (CogBlockSum(mirror.cogImage, block) != (*sums)[static_cast<std::size_t>(block - first)]) {
        client.FallBack();
        return Failure(LinkError{LinkErrorKind::ShortAnswer, 0});
      }
    first = end;
  }
  return {};
}

}  // namespace virk
