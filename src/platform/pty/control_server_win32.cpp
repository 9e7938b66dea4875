/*
 * Answers control requests over a single-instance named pipe by polling it. Each Serve call takes
 * a peer if there is none, reads what has arrived, passes whole lines to the table and writes as
 * much of the answers as the pipe accepts. Unfinished requests and unwritten answers wait in in_
 * and out_ for the next call. A failed read or write ends in LetGo.
 */
#include "platform/pty/control_server_win32.h"

#include <utility>

#include <windows.h>

#include "link/control_wire.h"

namespace virk {

namespace {
// Answers the peer leaves unread past this are its fault: it goes, the board runs on.
constexpr std::size_t MaxUnread = 64u << 20;
}  // namespace

Result<std::unique_ptr<PipeControlServer>, std::string> PipeControlServer::Listen(const std::string& path,
                                                                                  sim::ControlTable table) {
  const HANDLE pipe =
      CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_NOWAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                       65536, 65536, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE)
    return Failure{"--control " + path + ": cannot make the pipe (error " + std::to_string(GetLastError()) +
                   ")"};
  return std::unique_ptr<PipeControlServer>(new PipeControlServer(pipe, std::move(table)));
}

PipeControlServer::~PipeControlServer() { CloseHandle(pipe_); }

// Both buffers go with the peer: a half request or an unsent answer left in them would mix into
// another peer's exchange.
void PipeControlServer::LetGo() {
  DisconnectNamedPipe(pipe_);
  peer_ = false;
  in_.clear();
  out_.clear();
}

void PipeControlServer::Serve(sim::Board& board) {
  if (!peer_) {
    if (ConnectNamedPipe(pipe_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      peer_ = true;
    } else {
      if (GetLastError() == ERROR_NO_DATA) DisconnectNamedPipe(pipe_);  // came and went
      return;
    }
  }
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(pipe_, buffer, sizeof buffer, &n, nullptr)) {
      // On a PIPE_NOWAIT handle an empty pipe fails with ERROR_NO_DATA, which only ends the
      // reading.
      if (GetLastError() != ERROR_NO_DATA) return LetGo();
      break;
    }
    if (n == 0) break;
    in_.append(buffer, n);
    std::size_t end = 0;
    while ((end = in_.find('\n')) != std::string::npos) {
      const std::string line = in_.substr(0, end);
      in_.erase(0, end + 1);
      out_ += ControlAnswerText(table_.Answer(board, line));
    }
    // Only a tail without its newline is left here, so this bounds what an unfinished request can
    // hold.
    if (in_.size() >= ControlLineBytes) {
      out_ += ControlAnswerText(
          Failure{"a request line has at most " + std::to_string(ControlLineBytes) + " bytes"});
      in_.clear();
    }
    if (out_.size() > MaxUnread) return LetGo();
  }
  while (!out_.empty()) {
    DWORD n = 0;
    if (!WriteFile(pipe_, out_.data(), static_cast<DWORD>(out_.size()), &n, nullptr)) return LetGo();
    if (n == 0) break;  // full: the rest goes next time
    out_.erase(0, n);
  }
}

}  // namespace virk
