#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <poll.h>

#include "base/result.h"
#include "sim/control.h"

namespace virk {

// The control channel's end in virk-target: a Unix socket that takes a few peers at once and
// answers their requests (link/control_wire.h) from the table, whenever the board's loop hands
// it the chip between two runs. A peer that sends a line too long, or leaves its answers
// unread past a bound, is dropped; the board never waits for a peer.
class ControlServer {
 public:
  // Listens at `path`. A socket left there by an earlier run goes first; any other file stays
  // and the failure says so.
  [[nodiscard]] static Result<std::unique_ptr<ControlServer>, std::string> Listen(const std::string& path,
                                                                                  sim::ControlTable table);
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;
  ~ControlServer();

  // Adds what the loop is to wait for; returns how many it added.
  std::size_t AddPollFds(std::vector<pollfd>& fds) const;
  // Takes new peers, reads their requests and answers them; `ready` are the entries AddPollFds
  // added, after the wait.
  void Serve(sim::Board& board, std::span<const pollfd> ready);
  [[nodiscard]] std::size_t Peers() const { return peers_.size(); }

 private:
  ControlServer(std::string path, int fd, sim::ControlTable table);
  struct Peer {
    int fd = -1;
    std::string in;
    std::string out;
    bool closing = false;  // answered its last; goes once that is written
  };
  void Accept();
  // False when the peer is to go.
  bool Read(sim::Board& board, Peer& peer);
  bool Write(Peer& peer);

  std::string path_;
  int listen_ = -1;
  sim::ControlTable table_;
  std::vector<Peer> peers_;
};

}  // namespace virk
