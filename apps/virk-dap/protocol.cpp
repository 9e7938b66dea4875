#include "protocol.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace virk::dap {

namespace {

constexpr std::string_view HeaderEnd = "\r\n\r\n";
constexpr std::string_view LengthField = "content-length";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Decimal digits only; nothing for a number beyond any frame's reach.
std::optional<std::size_t> ReadLength(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

// How deep arrays and objects nest, outside strings; stops counting past the limit.
bool NestsTooDeep(std::string_view body) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : body) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MaxJsonDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::int64_t SeqOf(const Json& message) {
  const auto it = message.find("seq");
  if (it == message.end() || !it->is_number_integer()) return 0;
  return it->get<std::int64_t>();
}

}  // namespace

void FrameReader::Feed(std::string_view bytes) { buffer_.append(bytes); }

bool FrameReader::Resynchronise() {
  const auto found =
      std::search(buffer_.begin(), buffer_.end(), LengthField.begin(), LengthField.end(),
                  [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
  if (found == buffer_.end()) {
    // Keep what may be the start of the field, arriving in pieces.
    if (buffer_.size() >= LengthField.size()) buffer_.erase(0, buffer_.size() - (LengthField.size() - 1));
    return false;
  }
  buffer_.erase(buffer_.begin(), found);
  resynchronising_ = false;
  return true;
}

std::optional<FrameError> FrameReader::ReadHeader() {
  std::size_t end = buffer_.find(HeaderEnd);
  if (end == std::string::npos && buffer_.size() <= MaxHeaderBytes) return std::nullopt;
  // Too long to be a header: noise, in which the next frame's header may stand.
  if (end == std::string::npos || end > MaxHeaderBytes) end = std::string::npos;
  // A broken frame: its header is dropped, and reading goes on at the next
  // Content-Length, past whatever body it had.
  const auto broken = [this, end](FrameError error) {
    buffer_.erase(0, end == std::string::npos ? 1 : end + HeaderEnd.size());
    resynchronising_ = true;
    return std::optional<FrameError>(std::move(error));
  };
  if (end == std::string::npos)
    return broken(
        FrameError{"a header longer than " + std::to_string(MaxHeaderBytes) + " bytes was dropped"});
  const std::string header = buffer_.substr(0, end);

  std::optional<std::size_t> length;
  std::size_t pos = 0;
  while (pos <= header.size()) {
    std::size_t stop = header.find("\r\n", pos);
    if (stop == std::string::npos) stop = header.size();
    const std::string_view line = std::string_view(header).substr(pos, stop - pos);
    pos = stop + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return broken(FrameError{"a header line without ':' (frame dropped)"});
    if (!SameNameIgnoringCase(Trim(line.substr(0, colon)), LengthField)) continue;
    const std::optional<std::size_t> value = ReadLength(Trim(line.substr(colon + 1)));
    if (!value) return broken(FrameError{"Content-Length is not a number of bytes (frame dropped)"});
    if (length && *length != *value)
      return broken(FrameError{"two different Content-Length fields (frame dropped)"});
    length = value;
  }
  if (!length) return broken(FrameError{"a header without Content-Length (frame dropped)"});
  if (*length > MaxBodyBytes) {
    // Not skipped: a body that never comes would hide every frame after it.
    return broken(FrameError{"a body of " + std::to_string(*length) + " bytes is larger than the " +
                             std::to_string(MaxBodyBytes) + " bytes a frame may hold (frame dropped)"});
  }
  buffer_.erase(0, end + HeaderEnd.size());
  bodyLength_ = length;
  return std::nullopt;
}

std::optional<Frame> FrameReader::Next() {
  while (!bodyLength_) {
    if (resynchronising_ && !Resynchronise()) return std::nullopt;
    if (std::optional<FrameError> error = ReadHeader()) return Failure(std::move(*error));
    if (!bodyLength_) return std::nullopt;
  }
  if (buffer_.size() < *bodyLength_) return std::nullopt;
  const std::string body = buffer_.substr(0, *bodyLength_);
  buffer_.erase(0, *bodyLength_);
  bodyLength_.reset();
  return ParseBody(body);
}

std::string Quoted(std::string_view text) {
  if (text.size() <= MaxQuotedBytes) return std::string(text);
  std::size_t cut = MaxQuotedBytes;
  // Not inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

Frame ParseBody(std::string_view body) {
  if (NestsTooDeep(body))
    return Failure(FrameError{"the message nests deeper than " + std::to_string(MaxJsonDepth) + " levels"});
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return Failure(FrameError{"the message is not JSON"});
  return parsed;
}

std::string EncodeFrame(const Json& message) {
  const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Result<Request, RequestError> ReadRequest(const Json& message) {
  if (!message.is_object()) return Failure(RequestError{0, "", "a message must be a JSON object"});
  const std::int64_t seq = SeqOf(message);
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string() || *type != "request")
    return Failure(RequestError{seq, "", "only requests are taken (\"type\": \"request\")"});
  const auto command = message.find("command");
  if (command == message.end() || !command->is_string() || command->get_ref<const std::string&>().empty())
    return Failure(RequestError{seq, "", "a request needs a \"command\""});
  Request request{seq, command->get<std::string>(), Json::object()};
  const auto seqField = message.find("seq");
  if (seqField == message.end() || !seqField->is_number_integer())
    return Failure(RequestError{0, request.command, "a request needs an integer \"seq\""});
  if (const auto arguments = message.find("arguments"); arguments != message.end() && !arguments->is_null()) {
    if (!arguments->is_object())
      return Failure(RequestError{seq, request.command, "\"arguments\" must be an object"});
    request.arguments = *arguments;
  }
  return request;
}

Json SuccessResponse(const Request& request, Json body) {
  return Json{{"type", "response"},
              {"request_seq", request.seq},
              {"success", true},
              {"command", request.command},
              {"body", std::move(body)}};
}

Json ErrorResponse(std::int64_t requestSeq, std::string_view command, std::string_view message) {
  const std::string name = Quoted(command);
  return Json{
      {"type", "response"}, {"request_seq", requestSeq},
      {"success", false},   {"command", name},
      {"message", message}, {"body", {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}}}};
}

Json Event(std::string_view event, Json body) {
  return Json{{"type", "event"}, {"event", event}, {"body", std::move(body)}};
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

namespace {
constexpr std::string_view Base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string Base64Encode(const unsigned char* data, std::size_t size) {
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t b0 = data[i];
    const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
    const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
    const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
    out.push_back(Base64Digits[(triple >> 18) & 63]);
    out.push_back(Base64Digits[(triple >> 12) & 63]);
    out.push_back(i + 1 < size ? Base64Digits[(triple >> 6) & 63] : '=');
    out.push_back(i + 2 < size ? Base64Digits[triple & 63] : '=');
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    const std::size_t digit = Base64Digits.find(c);
    if (digit == std::string_view::npos || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    if (++count == 4) {
      out.push_back(static_cast<char>((bits >> 16) & 0xFF));
      out.push_back(static_cast<char>((bits >> 8) & 0xFF));
      out.push_back(static_cast<char>(bits & 0xFF));
      bits = 0;
      count = 0;
    }
  }
  if (padding > 2 || count == 1) return std::nullopt;
  if (count == 2) out.push_back(static_cast<char>((bits >> 4) & 0xFF));
  if (count == 3) {
    out.push_back(static_cast<char>((bits >> 10) & 0xFF));
    out.push_back(static_cast<char>((bits >> 2) & 0xFF));
  }
  return out;
}

}  // namespace virk::dap
