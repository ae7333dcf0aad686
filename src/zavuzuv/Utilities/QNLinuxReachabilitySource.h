#ifndef QKL_ZAVUZUV_UTILITIES_QNLINUXREACHABILITYSOURCE_H_
#define QKL_ZAVUZUV_UTILITIES_QNLINUXREACHABILITYSOURCE_H_

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "zavuzuv/Utilities/QNReachabilitySource.h"

// Reachability flags from the Linux interface and routing tables, with changes announced by a
// route netlink socket watched on a thread of its own.
//
// A remote target counts as reachable when an interface other than loopback is up and a default
// route leaves through one; a wwan* interface carrying that route makes the link cellular. An
// address on a directly attached network (link-local 169.254/16 included) is reachable and direct.
// Thread-safe.
class QNLinuxReachabilitySource : public QNReachabilitySource {
 public:
  enum class Kind { kHost, kAddress };

  static std::unique_ptr<QNLinuxReachabilitySource> forHost(const std::string& hostName);
  static std::unique_ptr<QNLinuxReachabilitySource> forAddress(const sockaddr_in& address);

  ~QNLinuxReachabilitySource() override;

  std::optional<uint32_t> flags() override;
  bool start(std::function<void()> changed) override;
  void stop() override;

 private:
  QNLinuxReachabilitySource(Kind kind, std::string host, in_addr_t address);
  void watch();

  const Kind kind_;
  const std::string host_;
  const in_addr_t address_;  // network byte order; kAddress only

  std::mutex mutex_;
  std::thread thread_;              // guarded by mutex_
  int netlink_ = -1;                // guarded by mutex_
  int wake_ = -1;                   // guarded by mutex_ (eventfd that ends the watch)
  std::function<void()> changed_;   // set before the thread starts, cleared after it joined
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNLINUXREACHABILITYSOURCE_H_
