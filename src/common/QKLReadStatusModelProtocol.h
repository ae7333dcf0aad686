#ifndef QKL_COMMON_QKLREADSTATUSMODELPROTOCOL_H_
#define QKL_COMMON_QKLREADSTATUSMODELPROTOCOL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "protocol/accounts/AccountsTypes.h"

// What the read-status screen asks of a published item's model: per class, who has read the
// item and who has not. Notices and homework each have a model of their own.
//
// The three operations with a default are optional: a model that does not answer one returns
// nullopt there, and the screen then leaves what it would fill as it was.
// Main thread only.
class QKLReadStatusModelProtocol {
 public:
  using ClassList = std::vector<std::shared_ptr<QKLClassInfo>>;

  virtual ~QKLReadStatusModelProtocol() = default;

  // Makes `classId` the current class at once; the signal completes once that class's lists are
  // ready, or fails with the request's error (the previous lists stay).
  virtual qkl::Signal<bool> fetchReadStatusListWithClassId(int64_t classId) = 0;
  // The classes the item went to, in display order; null or empty when it has none.
  virtual std::shared_ptr<ClassList> getClassList() const = 0;
  virtual int64_t totalStatusCount() const = 0;
  virtual int64_t alreadyReadStatusCount() const = 0;
  virtual int64_t unreadStatusCount() const = 0;
  // nullopt for a row outside the section.
  virtual std::optional<std::string> alreadyReadNameWithIndex(int64_t index) const = 0;
  virtual std::optional<std::string> alreadyReadTagWithIndex(int64_t index) const = 0;
  virtual std::optional<std::string> unreadNameWithIndex(int64_t index) const = 0;
  virtual std::optional<std::string> unreadTagWithIndex(int64_t index) const = 0;

  // true: the ratio chart replaces the lists' header.
  virtual std::optional<bool> showRatioView() const { return std::nullopt; }
  // The share the chart shows, 0 to 1.
  virtual std::optional<float> readRatio() const { return std::nullopt; }
  // The sentence under the chart.
  virtual std::optional<std::string> alreadyReadTip() const { return std::nullopt; }
};

#endif  // QKL_COMMON_QKLREADSTATUSMODELPROTOCOL_H_
