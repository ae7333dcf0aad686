#ifndef QKL_TOOLS_DEVSERVER_NOTICES_NOTICESSERVICE_H_
#define QKL_TOOLS_DEVSERVER_NOTICES_NOTICESSERVICE_H_

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MessageServer.h"
#include "protocol/notices/NoticesTypes.h"

namespace qkl::devserver {

// The class and school notices of the development server, mounted on the message server: the
// merged list of both kinds ("GetNoticeListByAPPReq", ten a page, one cursor per kind), the
// lists of one kind ("GetSchoolNoticeByPageReq", "GetNoticeFeedReq"), confirm
// ("ConfirmSchoolNoticeReq", "PostOAActionReq" type 1), delete ("DelNoticeReq",
// "DelSchoolNoticeReq"), read status ("GetNoticeCheckFeedbackReq", "GetSchoolNoticeFeedBackReq"),
// posting ("PostNoticeFeedReq", "PostSchoolNoticeReq") and the system notice
// ("GetSystemNoticeReq"), and publishing homework ("PublishHomeworkReq", kept here for the
// composer: the homework list is not answered here).
//
// The server checks what the client only hides, each refusal with kRefused and a Chinese
// message: `insteadOfUserId` other than 0; class notices only by a teacher to his classes, school
// notices only by staff to ids of the school's receiver list; text or a photo, at most 501
// characters and 3 photos of the object storage; delete only by the creator; confirm only by a
// recipient asked to confirm (again: no change); read status only for the creator, and for a
// class of the notice.
//
// Demo data: 25 notices, long texts with links and phone numbers, 1 to 9 photos and attachments;
// one system notice, for parents and pupils;
// per user the paid service's state: 20002 opened with a tip (2), 20011 not opened (1) until
// openService(); the visitor sees nothing.
// A test peer, never a production service. Thread-safe.
class NoticesService {
 public:
  static constexpr int32_t kRefused = 3401;
  static constexpr int kPageSize = 10;
  static constexpr size_t kMaxCharacters = 501;
  static constexpr size_t kMaxPhotos = 3;

  struct Options {
    // The address of demo photo `index` (0 to 8).
    std::function<std::string(int index)> photoUrl;
    // Whether a posted photo address lies in the object storage.
    std::function<bool(const std::string& url)> isStoredPhoto;
    // The user ids the school's receiver list names (staff and classes).
    std::function<std::set<int64_t>()> receiverIds;
    // The base of the demo web pages ("https://127.0.0.1:8444"), for attachments and the buy page.
    std::string webBase = "https://127.0.0.1:8444";
    // Takes published homework into the homework lists (and gives it its id); none: it is only
    // kept here.
    std::function<void(QKLHomework& homework, int64_t creator)> homeworkPublished;
  };

  // REQUIRES: `server` outlives the service.
  NoticesService(const MessageServer& server, Options options);

  static bool serves(const std::string& requestName);
  MessageServer::ServiceReply handle(const std::string& requestName, const std::string& body, int64_t userId);
  MessageServer::Service asService();

  // The buy page's test hook: `userId`'s paid service is open from now on.
  void openService(int64_t userId);
  // The ids of the notices of a kind that `userId` has confirmed.
  std::set<int64_t> confirmed(int64_t userId, bool school) const;
  bool exists(int64_t noticeId, bool school) const;
  // The homework published here, oldest first.
  std::vector<std::shared_ptr<QKLHomework>> publishedHomework() const;

 private:
  struct Notice {
    bool school = false;
    int64_t id = 0;
    int64_t creator = 0;
    std::string content;
    int64_t createTime = 0;
    std::vector<std::string> photos;
    std::vector<std::shared_ptr<QKLAttachment>> attachments;
    std::vector<int64_t> classIds;     // class notices: the classes; school notices: those addressed
    std::set<int64_t> receivers;       // school notices: the people addressed
    bool wholeSchool = false;          // school notices addressed to everyone
    int32_t noticeType = 1;
    std::string scopeInfo;
    bool needConfirm = false;
    std::set<int64_t> confirmedBy;
    std::set<int64_t> viewedBy;
  };

  void seed();
  bool sees(const Notice& notice, int64_t userId) const;   // REQUIRES: mutex_ held
  int32_t stateFor(const Notice& notice, int64_t userId) const;
  std::shared_ptr<QKLUnifiedNotice> wire(const Notice& notice, int64_t userId) const;
  Notice* find(int64_t id, bool school);  // REQUIRES: mutex_ held
  std::set<int64_t> classesOf(int64_t userId) const;
  int32_t roleOf(int64_t userId) const;
  std::optional<std::string> checkPost(const std::optional<std::string>& content,
                                       const std::shared_ptr<std::vector<std::string>>& photos) const;

  // One page of the notices `userId` sees, newest first, each kind before its cursor.
  struct PageQuery {
    std::optional<bool> school;  // none: both kinds
    int64_t classBefore = INT64_MAX;
    int64_t schoolBefore = INT64_MAX;
    bool onlyUnchecked = false;
    bool onlyMine = false;
    int32_t status = 0;          // the paid service's state: 1 lists nothing
  };
  struct Page {
    std::vector<const Notice*> notices;
    bool hasMore = false;
    int32_t unchecked = 0;  // of the kinds asked for, all pages
  };
  Page pageOf(const PageQuery& query, int64_t userId) const;  // REQUIRES: mutex_ held
  int32_t privilegeOf(int64_t userId) const;                  // REQUIRES: mutex_ held
  template <class Reply>
  void fillService(Reply& reply, int32_t status, int64_t userId) const;

  MessageServer::ServiceReply list(const QKLGetNoticeListByAPPReq& request, int64_t userId);
  MessageServer::ServiceReply schoolPage(const QKLGetSchoolNoticeByPageReq& request, int64_t userId);
  MessageServer::ServiceReply classPage(const QKLGetNoticeFeedReq& request, int64_t userId);
  MessageServer::ServiceReply confirm(int64_t id, bool school, int64_t userId);
  MessageServer::ServiceReply remove(int64_t id, bool school, int64_t userId);
  MessageServer::ServiceReply classFeedback(const QKLGetNoticeCheckFeedbackReq& request, int64_t userId);
  MessageServer::ServiceReply schoolFeedback(const QKLGetSchoolNoticeFeedBackReq& request, int64_t userId);
  MessageServer::ServiceReply postClassNotice(const QKLPostNoticeFeedReq& request, int64_t userId);
  MessageServer::ServiceReply postSchoolNotice(const QKLPostSchoolNoticeReq& request, int64_t userId);
  MessageServer::ServiceReply publishHomework(const QKLPublishHomeworkReq& request, int64_t userId);

  const MessageServer& server_;
  const Options options_;
  mutable std::mutex mutex_;
  std::vector<Notice> notices_;          // guarded by mutex_; newest last
  std::vector<std::shared_ptr<QKLHomework>> homework_;  // guarded by mutex_
  std::set<int64_t> opened_;             // guarded by mutex_: users whose service was bought here
  int64_t nextId_ = 100;                 // guarded by mutex_
  // The creation time of something sent now; REQUIRES: mutex_ held.
  int64_t nextCreationTime();

  int64_t clock_ = 0;                    // guarded by mutex_: the last creation time handed out
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_NOTICES_NOTICESSERVICE_H_
