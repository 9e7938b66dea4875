#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "sim/control.h"

namespace virk {

// The control channel's end in virk-target.exe: a named pipe that answers one peer at a time
// from the table, whenever the board's loop hands it the chip between two runs. Its handle
// never blocks, so that the board never waits for the peer.
class PipeControlServer {
 public:
  [[nodiscard]] static Result<std::unique_ptr<PipeControlServer>, std::string> Listen(
      const std::string& path, sim::ControlTable table);
  PipeControlServer(const PipeControlServer&) = delete;
  PipeControlServer& operator=(const PipeControlServer&) = delete;
  ~PipeControlServer();
  // Takes a peer that came, reads its requests, answers them and lets go of a peer that went.
  void Serve(sim::Board& board);

 private:
  PipeControlServer(void* pipe, sim::ControlTable table) : pipe_(pipe), table_(std::move(table)) {}
  void LetGo();

  void* pipe_;
  sim::ControlTable table_;
  bool peer_ = false;
  std::string in_;
  std::string out_;
};

}  // namespace virk
