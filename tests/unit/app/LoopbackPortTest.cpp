#include "app/LoopbackPort.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {
namespace {

// A socket listening on 127.0.0.1, on a port the system picks.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port = 0;
  Listener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd, 1) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~Listener() { ::close(fd); }
};

TEST(LoopbackPort, TakesThePreferredPortWhenFreeAndAnotherWhenTaken) {
  Listener taken;
  ASSERT_NE(taken.port, 0);
  auto other = freeLoopbackPort(taken.port);
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(*other, taken.port);
  EXPECT_NE(*other, 0);
  // The port handed out is free: asked for again, it is the answer.
  EXPECT_EQ(freeLoopbackPort(*other), other);
}

}  // namespace
}  // namespace corvane
