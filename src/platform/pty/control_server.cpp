#include "platform/pty/control_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "link/control_wire.h"

namespace virk {

namespace {
constexpr std::size_t MaxPeers = 8;
// Answers a peer leaves unread past this are its fault: it goes, the board runs on.
constexpr std::size_t MaxUnread = 64u << 20;
}  // namespace

Result<std::unique_ptr<ControlServer>, std::string> ControlServer::Listen(const std::string& path,
                                                                          sim::ControlTable table) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return Failure{"--control " + path + ": a socket path has 1 to " +
                   std::to_string(sizeof address.sun_path - 1) + " bytes"};
  std::memcpy(address.sun_path, path.data(), path.size());
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return Failure{"--control " + path + " exists and is not a socket"};
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure{std::string("control socket: ") + std::strerror(errno)};
  // Only this user's programs may drive the board.
  const mode_t old = umask(077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const int bindError = errno;
  umask(old);
  if (!bound || listen(fd, static_cast<int>(MaxPeers)) != 0) {
    const int error = bound ? errno : bindError;
    close(fd);
    return Failure{"--control " + path + ": " + std::strerror(error)};
  }
  return std::unique_ptr<ControlServer>(new ControlServer(path, fd, std::move(table)));
}

ControlServer::ControlServer(std::string path, int fd, sim::ControlTable table)
    : path_(std::move(path)), listen_(fd), table_(std::move(table)) {}

ControlServer::~ControlServer() {
  for (const Peer& peer : peers_) close(peer.fd);
  close(listen_);
  unlink(path_.c_str());
}

std::size_t ControlServer::AddPollFds(std::vector<pollfd>& fds) const {
  fds.push_back({listen_, POLLIN, 0});
  for (const Peer& peer : peers_)
    fds.push_back({peer.fd, static_cast<short>(peer.out.empty() ? POLLIN : POLLIN | POLLOUT), 0});
  return 1 + peers_.size();
}

void ControlServer::Serve(sim::Board& board, std::span<const pollfd> ready) {
  // The peers polled are the first ones, in order; one accepted now is looked at next time.
  std::vector<bool> gone(peers_.size(), false);
  for (std::size_t i = 0; i < peers_.size() && i + 1 < ready.size(); ++i) {
    const short events = ready[i + 1].revents;
    Peer& peer = peers_[i];
    if ((events & (POLLIN | POLLHUP | POLLERR)) && !Read(board, peer)) gone[i] = true;
    if (!gone[i] && !peer.out.empty() && !Write(peer)) gone[i] = true;
    if (!gone[i] && peer.closing && peer.out.empty()) gone[i] = true;
  }
  for (std::size_t i = gone.size(); i-- > 0;) {
    if (!gone[i]) continue;
    close(peers_[i].fd);
    peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!ready.empty() && (ready[0].revents & POLLIN)) Accept();
}

void ControlServer::Accept() {
  for (;;) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (peers_.size() >= MaxPeers) {
      const std::string busy = ControlAnswerText(Failure{std::string("too many peers")});
      (void)!send(fd, busy.data(), busy.size(), MSG_NOSIGNAL);
      close(fd);
      continue;
    }
    peers_.push_back(Peer{fd, {}, {}, false});
  }
}

bool ControlServer::Read(sim::Board& board, Peer& peer) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(peer.fd, buffer, sizeof buffer, 0);
    if (n == 0) {
      // A peer that is done sending still gets what it asked for.
      peer.closing = true;
      break;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return false;
    }
    if (peer.closing) continue;  // what comes after a refused line is not read
    peer.in.append(buffer, static_cast<std::size_t>(n));
    std::size_t end = 0;
    while ((end = peer.in.find('\n')) != std::string::npos) {
      const std::string line = peer.in.substr(0, end);
      peer.in.erase(0, end + 1);
      peer.out += ControlAnswerText(table_.Answer(board, line));
    }
    if (peer.in.size() >= ControlLineBytes) {
      peer.out += ControlAnswerText(
          Failure{"a request line has at most " + std::to_string(ControlLineBytes) + " bytes"});
      peer.in.clear();
      peer.closing = true;
    }
    if (peer.out.size() > MaxUnread) return false;
  }
  return true;
}

bool ControlServer::Write(Peer& peer) {
  while (!peer.out.empty()) {
    const ssize_t n = send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    peer.out.erase(0, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace virk
