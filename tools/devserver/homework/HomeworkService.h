#ifndef QKL_TOOLS_DEVSERVER_HOMEWORK_HOMEWORKSERVICE_H_
#define QKL_TOOLS_DEVSERVER_HOMEWORK_HOMEWORKSERVICE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "MessageServer.h"
#include "protocol/notices/NoticesTypes.h"
#include "protocol/zq/ZqTypes.h"

namespace qkl::devserver {

// The homework of the development server, mounted on the message server: the homework lists
// ("GetHomeworkListReq", ten a page, a class, all the user's classes or his unconfirmed ones),
// confirmation ("PostOAActionReq" type 0; other types go on to the next service), deletion
// ("DelHomeworkReq") and read status ("GetHomeworkCheckFeedbackReq"); and the review service's
// records: the reviewed homework list, its papers and the papers of one mark, adoption, refusal
// and feedback on marks and explanations.
//
// The server checks what the client only hides, each refusal with kRefused and a Chinese message:
// `insteadOfUserId` other than 0; lists only of the user's classes; delete and read status only by
// the creator (read status for a class of the homework); confirm only by a parent of a class of
// the homework, again without change; every review record only for the parent who owns it, marks
// and papers only of that homework; adopt only in states 2, 5 and 6 with a rank of 1 to 5 and a
// comment of at most 30 UTF-16 units; refuse only in state 2 with an offered reason; appealed
// marks of that homework in state 1; explanation feedback with the reasons offered for that mark
// and a note of at most 130 characters.
//
// Demo data: 20001's homework in 301 and 302 (two pages in all), those of type 1 for parents to
// confirm; parent_li (20011) owns reviewed homework in states 0, 2, 4 and 5, whose papers carry
// marks of kinds 1 to 5, and three learning analyses (the newest unread) under a valid service;
// other parents are offered a trial with a coupon of 3 days and have no analyses; 20002 has a homework list tip (privilege 2); pupils see the buy guide
// (privilege 1).
// A test peer, never a production service. Thread-safe.
class HomeworkService {
 public:
  static constexpr int32_t kRefused = 3501;
  static constexpr int kPageSize = 10;

  struct Options {
    // The address of paper photo `index` (0 to 3).
    std::function<std::string(int index)> paperUrl;
    // The address of the demo voice of a mark.
    std::string voiceUrl;
    std::string webBase = "https://127.0.0.1:8444";
  };

  // REQUIRES: `server` outlives the service.
  HomeworkService(const MessageServer& server, Options options);

  std::optional<MessageServer::ServiceReply> handle(const std::string& requestName, const std::string& body,
                                                    int64_t userId);
  MessageServer::Service asService();

  // Takes homework published through the notices service into the lists, newest first: gives it
  // an id of its own (set on `homework`) and keeps its creator, type, text, classes, time and
  // photos.
  void addPublished(QKLHomework& homework, int64_t creator);

  // Test hooks.
  // Learning analyses and tutor profiles answered so far.
  int analysisRequests() const;
  int tutorRequests() const;
  int32_t reviewState(int64_t homeworkId) const;
  std::set<int64_t> confirmedBy(int64_t homeworkId) const;
  bool exists(int64_t homeworkId) const;
  // The last adopt request's comment as received.
  std::string lastAdoptComment() const;
  // The review service state the lists report for `userId` from now on (2 valid, 4 expiring soon,
  // 1 trial, 0 and 3 none).
  void setServiceState(int64_t userId, int32_t state);
  // The demo purchase of the school-home service: `userId`'s homework list is no longer withheld.
  void openService(int64_t userId);

 private:
  struct Homework {
    int64_t id = 0;
    int64_t creator = 0;
    int32_t type = 1;
    std::string content;
    int64_t createTime = 0;
    std::vector<int64_t> classIds;
    std::vector<std::string> photos;
    std::set<int64_t> confirmedBy;
    std::set<int64_t> viewedBy;
  };
  struct Review {
    std::shared_ptr<ZQHomework> homework;
    int64_t owner = 0;
    std::vector<std::shared_ptr<ZQPaper>> papers;
  };

  void seed();
  void seedReviews();
  int32_t roleOf(int64_t userId) const;
  std::set<int64_t> classesOf(int64_t userId) const;
  bool sees(const Homework& homework, int64_t userId) const;  // REQUIRES: mutex_ held
  int32_t stateFor(const Homework& homework, int64_t userId) const;
  std::shared_ptr<QKLHomework> wire(const Homework& homework, int64_t userId) const;
  Homework* find(int64_t id);  // REQUIRES: mutex_ held
  Review* review(int64_t homeworkId, int64_t userId);  // REQUIRES: mutex_ held
  std::shared_ptr<ZQCheckMark> markOf(int64_t markId, int64_t userId, Review** owner);  // REQUIRES: mutex_ held

  MessageServer::ServiceReply list(const QKLGetHomeworkListReq& request, int64_t userId);
  MessageServer::ServiceReply confirm(int64_t id, int64_t userId);
  MessageServer::ServiceReply remove(const QKLDelHomeworkReq& request, int64_t userId);
  MessageServer::ServiceReply feedback(const QKLGetHomeworkCheckFeedbackReq& request, int64_t userId);
  MessageServer::ServiceReply reviewList(int64_t userId);
  MessageServer::ServiceReply analysisList(int64_t userId);
  MessageServer::ServiceReply subjects(int64_t userId);
  MessageServer::ServiceReply submit(const ZQPostHomeworkReq& request, int64_t userId);
  std::shared_ptr<ZQServiceStatus> statusFor(int64_t userId) const;  // REQUIRES: mutex_ held
  MessageServer::ServiceReply detail(const ZQGetHomeworkDetailReq& request, int64_t userId);
  MessageServer::ServiceReply paper(const ZQGetPaperReq& request, int64_t userId);
  MessageServer::ServiceReply adopt(const ZQAdoptAnswerReq& request, int64_t userId);
  MessageServer::ServiceReply refuse(const ZQRefuseAnswerReq& request, int64_t userId);
  MessageServer::ServiceReply answerFeedback(const ZQPostAnswerFeedbackReq& request, int64_t userId);
  MessageServer::ServiceReply paperFeedback(const ZQPostPaperFeedbackReq& request, int64_t userId);
  MessageServer::ServiceReply analysis(const ZQGetLearningAnalysisReq& request, int64_t userId);
  MessageServer::ServiceReply tutor(const ZQGetTeacherInfoReq& request);

  const MessageServer& server_;
  const Options options_;
  mutable std::mutex mutex_;
  std::vector<Homework> homeworks_;                 // guarded by mutex_; newest first
  std::vector<Review> reviews_;                     // guarded by mutex_; newest first
  std::map<int64_t, std::vector<std::shared_ptr<ZQReason>>> explainReasons_;  // mark id -> reasons
  std::vector<std::string> refuseReasons_;
  std::string lastAdoptComment_;                    // guarded by mutex_
  int analysisRequests_ = 0;                        // guarded by mutex_
  int tutorRequests_ = 0;                           // guarded by mutex_
  std::map<int64_t, int32_t> serviceStates_;        // guarded by mutex_
  std::set<int64_t> opened_;                        // guarded by mutex_; pupils who bought the service
  std::vector<std::shared_ptr<ZQSubjectInfo>> subjects_;
  int64_t nextReviewId_ = 950;                      // guarded by mutex_
  std::vector<std::shared_ptr<ZQLearningAnalysis>> analyses_;  // parent_li's, newest first
  std::shared_ptr<ZQTeacherInfo> tutor_;                       // the one tutor of the demo
  std::vector<std::shared_ptr<ZQComment>> tutorComments_;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_HOMEWORK_HOMEWORKSERVICE_H_
