#pragma once

// The base protocol of the Debug Adapter Protocol: messages framed by a
// Content-Length header, requests in, responses and events out. Whatever the client
// sends, the reader keeps bounded memory and never stops reading: a broken frame is
// reported, and reading goes on at the next Content-Length header.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace virk::dap {

using Json = nlohmann::json;

// Bounds on what one frame may hold. The largest message a client has reason to
// send is a write of all of hub RAM in base64, well under a megabyte.
inline constexpr std::size_t MaxHeaderBytes = 8 * 1024;
inline constexpr std::size_t MaxBodyBytes = 4 * 1024 * 1024;
inline constexpr int MaxJsonDepth = 64;
// How much of a client's text an error quotes back.
inline constexpr std::size_t MaxQuotedBytes = 200;

// A frame the reader could not take: what was wrong, for an error the client sees.
struct FrameError {
  std::string message;
};

// One frame's body, parsed; or why there is none.
using Frame = Result<Json, FrameError>;

class FrameReader {
 public:
  void Feed(std::string_view bytes);
  // The next complete frame, or nothing until more bytes come.
  [[nodiscard]] std::optional<Frame> Next();

 private:
  // Reads a header when one is complete: sets bodyLength_, or says why the frame was dropped.
  [[nodiscard]] std::optional<FrameError> ReadHeader();
  // Drops bytes up to the next Content-Length header; false while none has come.
  bool Resynchronise();

  std::string buffer_;
  // The body length of the frame whose header has been read; none while a header is read.
  std::optional<std::size_t> bodyLength_;
  // A broken frame has been reported: bytes are dropped up to the next Content-Length.
  bool resynchronising_ = false;
};

// At most MaxQuotedBytes of a client's text, marked where it was cut.
[[nodiscard]] std::string Quoted(std::string_view text);

// The body parsed as JSON: an error for text that is not JSON or nests too deep.
[[nodiscard]] Frame ParseBody(std::string_view body);

// The frame of one outgoing message. Texts that are not UTF-8 are replaced, never thrown.
[[nodiscard]] std::string EncodeFrame(const Json& message);

// A request as far as the base protocol checks it.
struct Request {
  std::int64_t seq = 0;
  std::string command;
  Json arguments = Json::object();
};

// A message that is a well-formed request, or the error to answer it with (seq and
// command as far as they could be read, for the response).
struct RequestError {
  std::int64_t seq = 0;
  std::string command;
  std::string message;
};
[[nodiscard]] Result<Request, RequestError> ReadRequest(const Json& message);

// Outgoing messages; seq is filled in by whoever writes them.
[[nodiscard]] Json SuccessResponse(const Request& request, Json body = Json::object());
[[nodiscard]] Json ErrorResponse(std::int64_t requestSeq, std::string_view command, std::string_view message);
[[nodiscard]] Json Event(std::string_view event, Json body = Json::object());

// 8-bit text (the listing's bytes) as UTF-8, read as Latin-1.
[[nodiscard]] std::string Latin1ToUtf8(std::string_view text);

// Base64 as DAP carries memory.
[[nodiscard]] std::string Base64Encode(const unsigned char* data, std::size_t size);
// Nothing for text that is not base64.
[[nodiscard]] std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace virk::dap
