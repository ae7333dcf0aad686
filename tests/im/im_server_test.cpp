// The local chat server never takes a port that another program holds: another chat server there
// (a system service) would answer the clients in its place.
#include "ImServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace qkl::testing {
namespace {

// Listens on a free loopback port while it lives, as a foreign server would.
class HeldPort {
 public:
  HeldPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { close(fd_); }
  unsigned short port() const { return port_; }

 private:
  int fd_ = -1;
  unsigned short port_ = 0;
};

TEST(ImServerTest, APortAnotherProgramHoldsIsRefusedOrLeftForAFreeOne) {
  HeldPort held;
  imserver::ImServer::Options options;
  options.port = held.port();
  std::string error;
  EXPECT_EQ(imserver::ImServer::start(options, &error), nullptr);
  EXPECT_NE(error.find("port " + std::to_string(held.port()) + " on 127.0.0.1 is already in use"), std::string::npos) << error;

  options.freePortIfBusy = true;
  error.clear();
  auto server = imserver::ImServer::start(options, &error);
  ASSERT_NE(server, nullptr) << error;
  EXPECT_NE(server->port(), held.port());
  EXPECT_TRUE(server->running());
}

}  // namespace
}  // namespace qkl::testing
