#include "protocol.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace virk::dap {
namespace {

std::string FrameOf(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string Initialize = R"({"seq":7,"type":"request","command":"initialize","arguments":{}})";

// What the reader makes of a stream: a message's seq, or -1 for each frame it dropped.
std::vector<long> Read(FrameReader& reader) {
  std::vector<long> seen;
  while (std::optional<Frame> frame = reader.Next()) seen.push_back(*frame ? (**frame).value("seq", 0L) : -1);
  return seen;
}

TEST(FrameReader, TakesFramesInAnyPieces) {
  const std::string stream = FrameOf(Initialize) + FrameOf(R"({"seq":8})");
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, stream.size()}) {
    FrameReader reader;
    std::vector<long> seen;
    for (std::size_t i = 0; i < stream.size(); i += piece) {
      reader.Feed(std::string_view(stream).substr(i, piece));
      for (long seq : Read(reader)) seen.push_back(seq);
    }
    EXPECT_EQ(seen, (std::vector<long>{7, 8})) << "pieces of " << piece;
  }
}

TEST(FrameReader, DropsABrokenFrameAndReadsTheNext) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"no number", "Content-Length: twelve\r\n\r\n"},
      {"a sign", "Content-Length: -3\r\n\r\n"},
      {"no length", "Content-Type: application/json\r\n\r\n"},
      {"two lengths", "Content-Length: 2\r\nContent-Length: 3\r\n\r\n"},
      {"no colon", "Content-Length 2\r\n\r\n"},
      {"not JSON", FrameOf("{\"seq\":")},
      {"empty body", FrameOf("")},
      {"too deep", FrameOf(std::string(MaxJsonDepth + 1, '[') + std::string(MaxJsonDepth + 1, ']'))},
      {"body too large", "Content-Length: " + std::to_string(MaxBodyBytes + 1) + "\r\n\r\n" +
                             std::string(MaxBodyBytes + 1, 'x')},
      {"header too long", "X-Pad: " + std::string(MaxHeaderBytes * 3, 'h') + "\r\n\r\n"},
      // Each of these swallowed the frame after it, or every frame after it.
      {"bare line ends", "\r\n\r\n\r\n"},
      {"a terabyte", "Content-Length: 999999999999\r\n\r\n"},
      {"noise", std::string(MaxHeaderBytes * 100, '\x9c')},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.Feed(c.bytes);
    reader.Feed(FrameOf(Initialize));
    EXPECT_EQ(Read(reader), (std::vector<long>{-1, 7})) << c.what;
  }
}

TEST(Quoted, CutsLongTextsOutsideAUtf8Sequence) {
  EXPECT_EQ(Quoted("short"), "short");
  const std::string cut = Quoted(std::string(MaxQuotedBytes - 1, 'x') + "\xC3\xA9" + std::string(1000, 'y'));
  EXPECT_EQ(cut, std::string(MaxQuotedBytes - 1, 'x') + "...");
  const Json error = ErrorResponse(1, std::string(3 << 20, 'c'), "unknown");
  EXPECT_LE(error.dump().size(), MaxQuotedBytes + 200);
}

TEST(FrameReader, TakesTheHeaderNameInAnyCaseAndOtherFields) {
  FrameReader reader;
  reader.Feed("content-length:" + std::to_string(Initialize.size()) + "  \r\nContent-Type: x\r\n\r\n" +
              Initialize);
  EXPECT_EQ(Read(reader), (std::vector<long>{7}));
}

TEST(ReadRequest, SaysWhatIsWrongWithAMessage) {
  struct Case {
    const char* json;
    std::int64_t seq;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"[1]", 0, "a message must be a JSON object"},
      {R"({"seq":3,"type":"event","event":"x"})", 3, "only requests are taken"},
      {R"({"seq":4,"type":"request"})", 4, "a request needs a \"command\""},
      {R"({"seq":"5","type":"request","command":"threads"})", 0, "a request needs an integer \"seq\""},
      {R"({"seq":6,"type":"request","command":"threads","arguments":[1]})", 6,
       "\"arguments\" must be an object"},
  };
  for (const Case& c : cases) {
    const auto request = ReadRequest(Json::parse(c.json));
    ASSERT_FALSE(request) << c.json;
    EXPECT_EQ(request.error().seq, c.seq) << c.json;
    EXPECT_NE(request.error().message.find(c.message), std::string::npos) << request.error().message;
  }
  const auto good =
      ReadRequest(Json::parse(R"({"seq":9,"type":"request","command":"next","arguments":null})"));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->command, "next");
  EXPECT_TRUE(good->arguments.is_object());
}

TEST(EncodeFrame, CountsBytesAndReplacesTextThatIsNotUtf8) {
  const std::string frame = EncodeFrame(Event("output", {{"output", std::string("caf\xE9")}}));
  const std::size_t body = frame.find("\r\n\r\n") + 4;
  EXPECT_EQ(frame.substr(0, body), "Content-Length: " + std::to_string(frame.size() - body) + "\r\n\r\n");
  EXPECT_TRUE(Json::accept(frame.substr(body)));
  EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotBase64) {
  for (const std::string& bytes :
       {std::string(), std::string("a"), std::string("ab"), std::string("abc\0\xff", 5)}) {
    const std::string text = Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(Base64Decode(text), bytes) << text;
  }
  EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>("\x2a\0\0\0"), 4), "KgAAAA==");
  for (const char* bad : {"K", "Kg=A", "K*AA", "KgAAA==="}) EXPECT_FALSE(Base64Decode(bad)) << bad;
}

}  // namespace
}  // namespace virk::dap
