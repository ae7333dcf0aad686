#ifndef QKL_REPORTS_REPORTSERVICES_H_
#define QKL_REPORTS_REPORTSERVICES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Signal.h"
#include "protocol/common/ProtocolStruct.h"
#include "storage/QKLUserProfileManager.h"

class QKLBehaveRecordManager;
class QKLClassInfoExtension;
class QKLStudent;
class QKLUserInfo;

namespace qkl {

// What the behaviour models and screens use, handed to each when it is made. The app fills it
// from the running core (class list and configuration are the profile's); tests and the tour
// fill what they need. A missing service leaves its action without effect, never a crash.
// Main thread only.
struct ReportServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  using ClassList = QKLUserProfileManager::ClassList;
  using BehaviourConfig = QKLUserProfileManager::BehaviourConfig;
  // Decimal action id -> the label of a score entry.
  using ScoreConfig = QKLUserProfileManager::ScoreConfig;
  // Compatible subject id ("%lld") -> value type ("%d") -> presentation icon address.
  using PresentationIcons = std::map<std::string, std::map<std::string, std::string>>;

  // Sends one request to the message server (the service session's sendHttpRequest).
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> send;
  // The signed-in user (nullptr when none).
  std::function<std::shared_ptr<QKLUserInfo>()> currentUser;
  // The user's classes: the stored list, else fetched; the first value is the list.
  std::function<Signal<std::shared_ptr<ClassList>>()> fetchClassList;
  std::function<std::shared_ptr<QKLClassInfoExtension>(int64_t classId)> classInfoWithId;
  std::function<std::shared_ptr<QKLStudent>(int64_t studentId)> studentWithId;
  // The behaviour configuration, stored else fetched; and the cached one, never fetched.
  std::function<Signal<std::shared_ptr<BehaviourConfig>>()> fetchBehaviourConfig;
  std::function<std::shared_ptr<BehaviourConfig>()> behaviourConfig;
  std::function<PresentationIcons()> presentationIconUrls;
  // The operation icon addresses of a subject's supported values, by compatible subject id.
  std::function<std::vector<std::string>(int64_t subjectId)> operationIconUrls;
  // The score configuration, stored else fetched; the first value is the map.
  std::function<Signal<std::shared_ptr<ScoreConfig>>()> fetchScoreConfig;
  // The announcer of saved records of the running core.
  QKLBehaveRecordManager* recordManager = nullptr;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;

  std::shared_ptr<QKLUserInfo> loginUser() const;
  // -1 when nobody is signed in.
  int32_t loginRole() const;
  std::shared_ptr<BehaviourConfig> cachedBehaviourConfig() const;
  void record(const std::string& eventId) const {
    if (statistic) statistic(eventId, {});
  }
};

// The role of a pupil's own account.
inline constexpr int32_t kReportsPupilRole = 2;

// What a request of the reports fails with when its reply is not the one asked for.
Error badReportsReply();

}  // namespace qkl

#endif  // QKL_REPORTS_REPORTSERVICES_H_
