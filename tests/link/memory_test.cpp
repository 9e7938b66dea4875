// The target's memory as a user reads and writes it: hub RAM across blocks, cog RAM
// byte by byte in whole longs, a long of the user's.
#include "session/link/memory.h"

#include <string>

#include <gtest/gtest.h>

#include "link/link_fixture.h"

namespace virk::test {
namespace {

class MemoryTest : public LinkTest {};

TEST_F(MemoryTest, HubBytesComeBlockByBlock) {
  Connect();
  const std::optional<std::vector<std::uint8_t>> bytes = ReadHubBytes(s, 0x1F0, 600);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 600u);
  for (std::size_t i = 0; i < bytes->size(); ++i) ASSERT_EQ((*bytes)[i], peer.Hub(0x1F0 + i)) << i;
  EXPECT_EQ(Wire(8), Frames({Frame(KernelLetter::HubBlock, 0x1F0), Frame(KernelLetter::HubBlock, 0x3F0)}));

  // A block that does not come whole: nothing, and the box says how much came.
  peer.SetHubLength(100);
  EXPECT_FALSE(ReadHubBytes(s, 0, 4));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "no data 100");
}

TEST_F(MemoryTest, CogBytesGoInWholeLongsAndBecomeTheUsersWords) {
  Connect();
  ASSERT_TRUE(DumpCog(s));
  TargetMirror& mirror = s.debugger.mirror;
  // Long $19 holds a planted breakpoint: the bytes go into the user's word under it.
  mirror.shadowTable[0x19] = 0xA1B2C3D4u;
  mirror.cogImage[0x19] = BreakInstruction;
  peer.ClearReceived();

  // Bytes 0x61 to 0x65: the top three of long $18, the low two of long $19.
  ASSERT_TRUE(WriteCogBytes(s, 0x61, std::string("\x01\x02\x03\x04\x05", 5)));
  EXPECT_EQ(peer.Cog(0x18), 0x03020118u);
  EXPECT_EQ(peer.Cog(0x19), 0xA1B20504u);
  EXPECT_EQ(mirror.shadowTable[0x18], 0x03020118u);
  EXPECT_EQ(mirror.shadowTable[0x19], 0xA1B20504u);
  // The dump after the writes shows them.
  EXPECT_EQ(mirror.cogImage[0x19], 0xA1B20504u);
  EXPECT_EQ(ReadCogBytes(s, 0x63, 3), (std::vector<std::uint8_t>{0x03, 0x04, 0x05}));

  // Bytes past the end of cog RAM: nothing is written. No bytes: no dump either.
  peer.ClearReceived();
  EXPECT_FALSE(WriteCogBytes(s, 0x7FE, "abc"));
  EXPECT_FALSE(WriteCogBytes(s, -1, "a"));
  EXPECT_TRUE(WriteCogBytes(s, 0x10, ""));
  EXPECT_TRUE(peer.Received().empty());

  WriteUserLong(s, 0x20, 0xCAFEF00Du);
  EXPECT_EQ(peer.Cog(0x20), 0xCAFEF00Du);
  EXPECT_EQ(mirror.shadowTable[0x20], 0xCAFEF00Du);
  EXPECT_EQ(mirror.cogImage[0x20], 0xCAFEF00Du);
}

}  // namespace
}  // namespace virk::test
