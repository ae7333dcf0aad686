#ifndef QKL_STORAGE_DRAFTMANAGER_H_
#define QKL_STORAGE_DRAFTMANAGER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"

class QKLStorageManager;

// The unsent input of the writing screens, kept in the signed-in role's store so that a user who
// leaves a screen finds it again, also after a restart: chat messages per conversation, posts per
// activity, feedback, notices and homework per kind, comments per feed and replies per comment.
// Every key begins with "DraftManager".
//
// With no user store open every operation does nothing and getters give none.
// Main thread only.
class DraftManager {
 public:
  // A post, notice or homework draft: stored as the dictionary {"content", "imgUrls"} plus
  // "date" (the moment of saving) for homework.
  struct Draft {
    std::string content;
    std::vector<std::string> imgUrls;  // photo-library asset URLs of the picked photos
    std::optional<qkl::Clock::TimePoint> date;

    bool operator==(const Draft&) const = default;
  };

  // Composer types: 0 homework, 1 school notice, 2 class notice.
  enum NotificationType : int { kHomework = 0, kSchoolNotice = 1, kClassNotice = 2 };

  // A manager over `storage`'s user store. REQUIRES: `storage` outlives the manager.
  explicit DraftManager(QKLStorageManager& storage);

  // The running client core's manager. REQUIRES: a core is running.
  static DraftManager& sharedManager();

  // Chat, per conversation partner id; set always writes (none is stored as none).
  void setDraft(const std::optional<std::string>& draft, const std::string& chatter);
  std::optional<std::string> getDraftOfChatter(const std::string& chatter) const;
  void removeDraftOfChatter(const std::string& chatter);
  static std::string getDraftKeyOfChatter(const std::string& chatter);

  // Posts, per activity id (0: a post to the class circle itself); set always writes.
  void setDraftOfFeedWithContent(const std::string& content, const std::vector<std::string>& imageUrls, uint64_t actId);
  std::optional<Draft> getDraftOfFeed(uint64_t actId) const;
  void removeDraftOfFeedWithActId(uint64_t actId);
  static std::string getDraftKeyOfFeed(uint64_t actId);

  // Feedback; setting none leaves the stored draft alone.
  void setDraftOfFeedback(const std::optional<std::string>& draft);
  std::optional<std::string> getDraftofFeedback() const;
  void removeDraftOfFeedback();
  static std::string getDraftKeyOfFeedback();

  // Notices and homework, per composer type. A homework draft lives only for the calendar day on
  // which it was saved: read on a later day it is removed and none is returned. Types other than
  // the three above have no draft.
  void setDraftOfNotificationWithContent(const std::string& content, const std::vector<std::string>& imageUrls,
                                         int notificationType);
  std::optional<Draft> getDraftOfNotificationWithType(int notificationType);
  void removeDraftOfNotificationWithType(int notificationType);
  static std::optional<std::string> getDraftKeyOfNotificationWithType(int notificationType);

  // Comments per feed, and replies per comment; setting an empty text leaves the stored draft
  // alone (the screens remove it themselves).
  void setDraftOfFeedCommentWithContent(const std::string& content, int64_t feedId);
  std::optional<std::string> getDraftOfFeedCommentWithFeedId(int64_t feedId) const;
  void removeDraftOfFeedCommentWithFeedId(int64_t feedId);
  static std::string getDraftKeyOfFeedCommentWithFeedId(int64_t feedId);

  void setDraftOfFeedCommentReplyWithContent(const std::string& content, int64_t feedId, int64_t commentId);
  std::optional<std::string> getDraftOfFeedCommentReplyWithFeedId(int64_t feedId, int64_t commentId) const;
  void removeDraftOfFeedCommentReplyWithFeedId(int64_t feedId, int64_t commentId);
  static std::string getDraftKeyOfFeedCommentReplyWithFeedId(int64_t feedId, int64_t commentId);

 private:
  void putText(const std::string& key, const std::optional<std::string>& text);
  std::optional<std::string> getText(const std::string& key) const;
  void putDraft(const std::string& key, const Draft& draft);
  std::optional<Draft> getDraft(const std::string& key) const;
  void remove(const std::string& key);

  QKLStorageManager& storage_;
};

#endif  // QKL_STORAGE_DRAFTMANAGER_H_
