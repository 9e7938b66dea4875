#include "platform/headless/control_client.h"

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace virk {

Result<void, std::string> ControlClient::Connect(const std::string& path) {
  Close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return Failure{"control socket path too long: " + path};
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure{std::string("control socket: ") + std::strerror(errno)};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    return Failure{"cannot reach the board's control channel at " + path + ": " + std::strerror(error)};
  }
  fd_ = fd;
  reader_ = {};
  return {};
}

void ControlClient::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  reader_ = {};
}

ControlAnswer ControlClient::Request(const std::string& request, std::chrono::milliseconds timeout) {
  if (fd_ < 0) return Failure{std::string("the board's control channel is not open")};
  if (request.find_first_of("\r\n") != std::string::npos)
    return Failure{std::string("a control request is one line")};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto fail = [&](std::string why) -> ControlAnswer {
    Close();
    return Failure{std::move(why)};
  };
  auto waitFor = [&](short events) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, events, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      return ready > 0;
    }
  };
  const std::string line = request + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    if (!waitFor(POLLOUT)) return fail("the board's control channel takes no request");
    const ssize_t n = send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return fail(std::string("the board's control channel failed: ") + std::strerror(errno));
    sent += static_cast<std::size_t>(n);
  }
  for (;;) {
    if (auto answer = reader_.Take()) return std::move(*answer);
    if (!waitFor(POLLIN)) return fail("the board did not answer '" + request + "' in time");
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return fail("the board's control channel closed");
    reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

}  // namespace virk
