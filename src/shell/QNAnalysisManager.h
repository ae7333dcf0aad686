#ifndef QKL_SHELL_QNANALYSISMANAGER_H_
#define QKL_SHELL_QNANALYSISMANAGER_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "transport/QNAnalysisReporter.h"

class QKLLoginManager;
class QKLStorageManager;
class QKLThriftSession;

// Request statistics: one VZNetRecord per message-server reply and per other timed operation,
// kept pending in the common store and uploaded in batches with "ReportStatReq".
//
// Pending records are kept per user (records made while nobody is signed in go with the next
// signed-in user's batch, carrying no user id) and bounded: past kMaxPendingPerUser the oldest of
// that user go first. A burst of records is written to the store once, kSaveDelay after its
// first record (Environment::saveDelay), not once per record; an upload and save() write at once.
//
// Thread rule: reportWithRequestName() may be called on any thread; everything else runs on the
// main thread, where the records land. REQUIRES: a main queue is installed; the collaborators
// outlive the manager or its close().
class QNAnalysisManager final : public QNAnalysisReporter, public std::enable_shared_from_this<QNAnalysisManager> {
 public:
  static constexpr std::chrono::seconds kSaveDelay{5};

  struct Environment {
    QKLThriftSession* session = nullptr;   // REQUIRES: not null
    QKLLoginManager* login = nullptr;      // none: nobody is signed in
    QKLStorageManager* storage = nullptr;  // none: nothing is kept
    // The signed-in user's id, 0 when nobody is signed in. Any thread.
    std::function<int64_t()> loginUserId;
    // The network kind (QNNetworkReachability::status()); none: Wi-Fi. Any thread.
    std::function<uint64_t()> networkStatus;
    qkl::Clock* clock = nullptr;           // none: the current clock
    // How long a burst of records waits before it is written.
    std::chrono::milliseconds saveDelay = kSaveDelay;
  };

  static constexpr const char* kReportsKey = "QNAnalysisManager_Reports";
  static constexpr const char* kLastUploadKey = "QNAnalysisManager_LastUploadReportsDate";
  static constexpr size_t kMaxPendingPerUser = 2000;
  static constexpr size_t kBatchThreshold = 500;
  static constexpr size_t kRealTimeThreshold = 50;
  static constexpr std::chrono::seconds kBatchInterval{3600};

  // Restores the pending records and the date of the last upload (a day back when none is kept,
  // written then) at its first use, not at once: the start's first frame opens no store for it.
  static std::shared_ptr<QNAnalysisManager> create(Environment environment);

  QNAnalysisManager(const QNAnalysisManager&) = delete;
  QNAnalysisManager& operator=(const QNAnalysisManager&) = delete;

  // QNAnalysisReporter. "ReportStatReq" records nothing; nor does a record made without network.
  void reportWithRequestName(const std::optional<std::string>& requestName, int16_t cmdId, double consume,
                             int16_t code) override;

  // Sends the signed-in user's pending records (with those made while nobody was signed in);
  // nothing while nobody is signed in.
  void upload();
  // Writes the pending records now.
  void save();
  // Writes what is pending and lets go of the collaborators: the client core calls it as it ends,
  // because a task or a request may still hold the manager. Afterwards records are kept in memory
  // only and nothing is uploaded.
  void close();
  void restore();

  // The pending records (binary encodings of VZNetRecord) of `userId` (0: nobody), oldest first.
  std::vector<std::string> records(int64_t userId) const;
  size_t pendingCount() const;
  qkl::Clock::TimePoint lastUploadReportDate() const;
  void setLastUploadReportDate(qkl::Clock::TimePoint date);
  bool realTimeUpload() const { return realTimeUpload_; }
  void setRealTimeUpload(bool on) { realTimeUpload_ = on; }
  // Store writes of the pending list so far (tests).
  size_t saveCount() const { return saveCount_; }

 private:
  explicit QNAnalysisManager(Environment environment);
  qkl::Clock::TimePoint now() const;
  void add(int64_t userId, std::string record);
  void scheduleSave();
  std::optional<qkl::Clock::TimePoint> storedUploadDate() const;
  void storeUploadDate(qkl::Clock::TimePoint date);
  // The restore of create(), once, before the first use of what it restores. Main thread.
  void loadOnce() const;

  Environment environment_;  // emptied by close()
  // Held while a reply's thread calls `loginUserId` and `networkStatus`, and while close() lets
  // them go: a reply that comes as the core ends never calls into what the core took down.
  std::mutex threadReadMutex_;
  std::map<int64_t, std::vector<std::string>> records_;
  qkl::Clock::TimePoint lastUploadReportDate_;
  bool realTimeUpload_ = false;
  bool saveScheduled_ = false;
  mutable bool loaded_ = false;
  size_t saveCount_ = 0;
};

#endif  // QKL_SHELL_QNANALYSISMANAGER_H_
