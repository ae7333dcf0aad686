#ifndef QKL_TRANSPORT_QNANALYSISREPORTER_H_
#define QKL_TRANSPORT_QNANALYSISREPORTER_H_

#include <cstdint>
#include <optional>
#include <string>

// Where the transport records request statistics: one record per finished request, with the
// request name (or none and a command id), the seconds it took and its result code. The
// statistics manager of the application shell implements it.
// Thread-safe: called from the transport's callback queue; must return at once.
class QNAnalysisReporter {
 public:
  virtual ~QNAnalysisReporter() = default;

  virtual void reportWithRequestName(const std::optional<std::string>& requestName, int16_t cmdId, double consume,
                                     int16_t code) = 0;
};

#endif  // QKL_TRANSPORT_QNANALYSISREPORTER_H_
