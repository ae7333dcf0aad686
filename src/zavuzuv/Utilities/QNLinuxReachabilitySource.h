#ifndef QKL_ZAVUZUV_UTILITIES_QNLINUXREACHABILITYSOURCE_H_
#define QKL_ZAVUZUV_UTILITIES_QNLINUXREACHABILITYSOURCE_H_

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <optional>

#include "platform/NetworkStatus.h"
#include "zavuzuv/Utilities/QNReachabilitySource.h"

// Reachability flags from the operating system's network status (qkl::NetworkStatus), with its
// change announcements.
//
// A remote target counts as reachable when an interface other than loopback is up and a default
// route leaves through one; a cellular modem carrying that route makes the link cellular. An
// address on a directly attached network (link-local 169.254/16 included) is reachable and direct.
// Thread-safe.
class QNLinuxReachabilitySource : public QNReachabilitySource {
 public:
  enum class Kind { kHost, kAddress };

  // Over `status`; none: the operating system's.
  static std::unique_ptr<QNLinuxReachabilitySource> forHost(const std::string& hostName,
                                                            std::shared_ptr<qkl::NetworkStatus> status = nullptr);
  static std::unique_ptr<QNLinuxReachabilitySource> forAddress(const sockaddr_in& address);

  ~QNLinuxReachabilitySource() override;

  std::optional<uint32_t> flags() override;
  bool start(std::function<void()> changed) override;
  void stop() override;

 private:
  QNLinuxReachabilitySource(Kind kind, std::string host, in_addr_t address, std::shared_ptr<qkl::NetworkStatus> status);

  const Kind kind_;
  const std::string host_;
  const in_addr_t address_;  // network byte order; kAddress only

  const std::shared_ptr<qkl::NetworkStatus> status_;

  std::mutex mutex_;
  std::optional<qkl::Disposable> watch_;  // guarded by mutex_
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNLINUXREACHABILITYSOURCE_H_
