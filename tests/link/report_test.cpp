// Decoding what the kernel sends while the cog runs, and reading it off the line.
#include "link/report.h"

#include <gtest/gtest.h>

#include "link/link_fixture.h"

namespace virk::test {
namespace {

TEST(DecodeReport, Table) {
  struct Case {
    Bytes bytes;
    ReportKind kind;
    int address, c, zBit, shownZ;
  };
  const Case cases[] = {
      {{0x06, 0x7F, 0x20, 0x00}, ReportKind::Break, 8, 0, 0, 0},
      {{0x06, 0x7F, 0x86, 0x00}, ReportKind::Break, 0x21, 1, 0, 0},
      {{0x06, 0x7F, 0x85, 0x00}, ReportKind::Break, 0x21, 0, 1, 1},
      {{0x06, 0x7F, 0x87, 0x00}, ReportKind::Break, 0x21, 1, 1, 0},  // C set hides Z
      {{0x06, 0x7F, 0x85, 0xF8}, ReportKind::Break, 0x21, 0, 1, 1},  // bits 27..31 ignored
      {{0x06, 0x7F, 0xFC, 0x07}, ReportKind::Break, 0x1FF, 0, 0, 0},
      {{0x06, 0x00, 0xFF, 0xFF}, ReportKind::Pin, 0, 0, 0, 0},
      {{0x07, 0x7F, 0x00, 0x00}, ReportKind::Dropped, 0, 0, 0, 0},
      {{0x06, 0x7E, 0x00, 0x00}, ReportKind::Dropped, 0, 0, 0, 0},
      {{0x06, 0x01, 0x00, 0x00}, ReportKind::Dropped, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::uint32_t word = LittleEndianLong(c.bytes.data());
    SCOPED_TRACE(testing::Message() << std::hex << word);
    const Report r = DecodeReport(word);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.word, word);
    if (c.kind != ReportKind::Break) continue;
    EXPECT_EQ(r.brk.address, c.address);
    EXPECT_EQ(r.brk.c, c.c);
    EXPECT_EQ(r.brk.zBit, c.zBit);
    EXPECT_EQ(r.brk.ShownZ(), c.shownZ);
    EXPECT_EQ(r.brk.StepDone(), c.address == 8);
  }
}

class ReadReportTest : public LinkTest {};

TEST_F(ReadReportTest, ReadsReportsInTheOrderTheyCame) {
  Connect();
  EXPECT_EQ(s.debugger.client.ReadReport().kind, ReportKind::None);
  Deliver({0x07, 0x7F, 0x00, 0x00,                          // dropped
           0x06, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80,  // pins 0 and 31 high
           0x06, 0x7F, 0x86, 0x00,                          // break after 0x20
           0x06, 0x7F, 0x20});                              // three bytes: not yet
  EXPECT_EQ(s.debugger.client.ReadReport().kind, ReportKind::Dropped);
  const Report pins = s.debugger.client.ReadReport();
  EXPECT_EQ(pins.kind, ReportKind::Pin);
  EXPECT_EQ(pins.ina, 0x80000001u);
  const Report brk = s.debugger.client.ReadReport();
  EXPECT_EQ(brk.kind, ReportKind::Break);
  EXPECT_EQ(brk.brk.address, 0x21);
  EXPECT_EQ(s.debugger.client.ReadReport().kind, ReportKind::None);
  EXPECT_EQ(s.debugger.client.BytesWaiting(), 3);
}

TEST_F(ReadReportTest, PinValueThatNeverComesReadsAsZero) {
  Connect();
  // Whatever an earlier read left in the client's buffer must not show through.
  Deliver(Bytes(8, 0xFF));
  s.debugger.client.Flush();
  Deliver({0x06, 0x00, 0x00, 0x00, 0x03});
  const Report pins = s.debugger.client.ReadReport();
  EXPECT_EQ(pins.kind, ReportKind::Pin);
  EXPECT_EQ(pins.ina, 0x03u);
  EXPECT_TRUE(s.debugger.client.Connected());
}

}  // namespace
}  // namespace virk::test
