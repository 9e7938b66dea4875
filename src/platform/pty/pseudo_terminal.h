#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <sys/types.h>

#include "base/result.h"

namespace virk {

// A descriptor closed with its owner.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();
  int Get() const { return fd_; }
  bool Ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The board's end of a pseudo-terminal, set up as a 115200-baud 8N2 line, and the peers that
// hold the other end open.
class PseudoTerminal {
 public:
  // A failure names what could not be done and why.
  [[nodiscard]] static Result<std::unique_ptr<PseudoTerminal>, std::string> Open();

  const std::string& Device() const { return device_; }
  int MasterFd() const { return master_.Get(); }
  // Readable when a peer opened or closed the device; -1 when that cannot be watched.
  int PeerWatchFd() const { return watch_.Get(); }
  // Without a watch every peer counts as there, always.
  bool WatchingPeers() const { return watch_.Ok(); }
  bool HasPeer() const { return peers_ > 0; }
  // Takes the peers' opens and closes. True when the last one went: what was on its way to it is
  // void.
  [[nodiscard]] bool TakePeerEvents();

  // The rate the peer set the line to (its termios, as the master sees it), in bits a second;
  // 0 when it cannot be read.
  [[nodiscard]] int LineRate() const;
  // Bit times a byte takes on the line as the peer set it: 11 with two stop bits, 10 with one.
  [[nodiscard]] int FrameBits() const;

  ssize_t Read(std::span<std::uint8_t> buffer);
  ssize_t Write(std::span<const std::uint8_t> bytes);

 private:
  PseudoTerminal(FileDescriptor master, std::string device, FileDescriptor slave);

  FileDescriptor master_;
  std::string device_;
  FileDescriptor slave_;
  FileDescriptor watch_;
  int peers_ = 0;
};

// The symbolic link the user asked for; removed at the end if it still points at the terminal.
class DeviceLink {
 public:
  DeviceLink(std::string path, std::string target) : path_(std::move(path)), target_(std::move(target)) {}
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;
  ~DeviceLink();
  // Replaces a stale link of an earlier run, never anything else.
  [[nodiscard]] Result<void, std::string> Make();

 private:
  std::string path_;
  std::string target_;
  bool made_ = false;
};

}  // namespace virk
