#ifndef QKL_ZAVUZUV_UTILITIES_QNREACHABILITYSOURCE_H_
#define QKL_ZAVUZUV_UTILITIES_QNREACHABILITYSOURCE_H_

#include <cstdint>
#include <functional>
#include <optional>

// Where a reachability monitor gets its link flags from: the operating system in the client, a
// scripted source in tests. Flags use the bit values of QNReachability (kQNReachabilityFlag...).
// Implementations are thread-safe.
class QNReachabilitySource {
 public:
  virtual ~QNReachabilitySource() = default;

  // The flags now, or std::nullopt when they cannot be read.
  virtual std::optional<uint32_t> flags() = 0;

  // Calls `changed` (from any thread) whenever the flags may have changed, until stop().
  // Returns false when changes cannot be watched.
  virtual bool start(std::function<void()> changed) = 0;

  // Stops calling the change callback; once it returns the callback is no longer running.
  virtual void stop() = 0;
};

#endif  // QKL_ZAVUZUV_UTILITIES_QNREACHABILITYSOURCE_H_
