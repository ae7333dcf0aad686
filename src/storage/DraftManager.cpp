/*
 * Turns each kind of unsent input into a string key and keeps it as one record in the store that
 * the storage manager gives as userDB(). Chat, feedback, comments and replies go through putText()
 * and getText() as bare strings; posts, notices and homework go through putDraft() and getDraft()
 * as a map with pictures. The object caches nothing: each operation asks for the store afresh, so
 * a draft lands in whichever store is open at that moment. Setters, getters and removers meet only
 * through the getDraftKey functions, so a changed key format orphans drafts already saved.
 */
#include "storage/DraftManager.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "foundation/RunningInstance.h"
#include "foundation/KeyedArchive.h"
#include "storage/QKLStorageManager.h"

namespace {

constexpr const char* kPrefix = "DraftManager";

double secondsSince1970(qkl::Clock::TimePoint time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// None for a moment beyond what a time point holds (about 292 years either side of 1970).
std::optional<qkl::Clock::TimePoint> timeFromSeconds(double seconds) {
  // With nanosecond ticks, 9.2e9 s becomes 9.2e18, just under the 64-bit limit of about 9.22e18,
  // so the cast below cannot overflow. NaN compares false with everything, so the finiteness test
  // has to catch it.
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e9) return std::nullopt;
  return qkl::Clock::TimePoint(
      std::chrono::duration_cast<qkl::Clock::TimePoint::duration>(std::chrono::duration<double>(seconds)));
}

// Same year, month and day in the user's time zone.
bool isSameDay(qkl::Clock::TimePoint a, qkl::Clock::TimePoint b) {
  const std::time_t ta = std::chrono::system_clock::to_time_t(a);
  const std::time_t tb = std::chrono::system_clock::to_time_t(b);
  std::tm da{};
  std::tm db{};
  localtime_r(&ta, &da);
  localtime_r(&tb, &db);
  // The calendar fields are compared, not the distance: 23:59 and 00:01 can be two minutes apart
  // yet on different days, while 00:01 and 23:59 of one date match.
  return da.tm_year == db.tm_year && da.tm_mon == db.tm_mon && da.tm_mday == db.tm_mday;
}

}  // namespace

DraftManager::DraftManager(QKLStorageManager& storage) : storage_(storage) {}

DraftManager& DraftManager::sharedManager() {
  return qkl::RunningInstance<DraftManager>::get("DraftManager::sharedManager");
}

// ---- storage ----

void DraftManager::putText(const std::string& key, const std::optional<std::string>& text) {
  // None is written too, as an archived null that replaces the earlier text; KeyValueStore::get()
  // reads such a null back as none.
  if (const auto store = storage_.userDB()) store->put(key, text);
}

std::optional<std::string> DraftManager::getText(const std::string& key) const {
  const auto store = storage_.userDB();
  return store ? store->get<std::string>(key) : std::nullopt;
}

void DraftManager::putDraft(const std::string& key, const Draft& draft) {
  qkl::ArchiveValue::Map entries;
  entries.emplace("content", qkl::ArchiveValue::string(draft.content));
  entries.emplace("imgUrls", qkl::archiveEncode(draft.imgUrls));
  if (draft.date) entries.emplace("date", qkl::ArchiveValue::date(secondsSince1970(*draft.date)));
  if (const auto store = storage_.userDB()) store->putValue(key, qkl::ArchiveValue::map(std::move(entries)));
}

std::optional<DraftManager::Draft> DraftManager::getDraft(const std::string& key) const {
  const auto store = storage_.userDB();
  if (!store) return std::nullopt;
  const std::optional<qkl::ArchiveValue> value = store->getValue(key);
  // A value of another kind, such as a bare string, counts as no draft, and entries() is reached
  // only for a map.
  if (!value || value->kind() != qkl::ArchiveValue::Kind::kMap) return std::nullopt;
  Draft draft;
  const auto& entries = value->entries();
  // A missing entry leaves the field empty, but one of the wrong type rejects the whole draft, so
  // a screen is not handed half of one.
  if (auto it = entries.find("content"); it != entries.end()) {
    auto content = qkl::archiveDecode<std::string>(it->second);
    if (!content) return std::nullopt;
    draft.content = std::move(*content);
  }
  if (auto it = entries.find("imgUrls"); it != entries.end()) {
    auto urls = qkl::archiveDecode<std::vector<std::string>>(it->second);
    if (!urls) return std::nullopt;
    draft.imgUrls = std::move(*urls);
  }
  if (auto it = entries.find("date"); it != entries.end() && it->second.kind() == qkl::ArchiveValue::Kind::kDate) {
    // A damaged date is left out; the draft's text and pictures are kept.
    draft.date = timeFromSeconds(it->second.asDouble());
  }
  return draft;
}

void DraftManager::remove(const std::string& key) {
  if (const auto store = storage_.userDB()) store->remove(key);
}

// ---- chat ----

std::string DraftManager::getDraftKeyOfChatter(const std::string& chatter) {
  // Chatter 42 gives "DraftManager_Chat42", with no underscore before the id, unlike the keys of
  // posts and comments.
  return fmt::format("{}_Chat{}", kPrefix, chatter);
}

void DraftManager::setDraft(const std::optional<std::string>& draft, const std::string& chatter) {
  putText(getDraftKeyOfChatter(chatter), draft);
}

std::optional<std::string> DraftManager::getDraftOfChatter(const std::string& chatter) const {
  return getText(getDraftKeyOfChatter(chatter));
}

void DraftManager::removeDraftOfChatter(const std::string& chatter) { remove(getDraftKeyOfChatter(chatter)); }

// ---- posts ----

std::string DraftManager::getDraftKeyOfFeed(uint64_t actId) {
  // The id is printed as signed: 7 gives "DraftManager_Feed_7", while 2^64 - 1 gives
  // "DraftManager_Feed_-1". The cast loses no bits, so distinct ids still have distinct keys.
  return fmt::format("{}_Feed_{}", kPrefix, static_cast<int64_t>(actId));
}

void DraftManager::setDraftOfFeedWithContent(const std::string& content, const std::vector<std::string>& imageUrls,
                                             uint64_t actId) {
  putDraft(getDraftKeyOfFeed(actId), Draft{content, imageUrls, std::nullopt});
}

std::optional<DraftManager::Draft> DraftManager::getDraftOfFeed(uint64_t actId) const {
  return getDraft(getDraftKeyOfFeed(actId));
}

void DraftManager::removeDraftOfFeedWithActId(uint64_t actId) { remove(getDraftKeyOfFeed(actId)); }

// ---- feedback ----

std::string DraftManager::getDraftKeyOfFeedback() { return fmt::format("{}_Feedback", kPrefix); }

void DraftManager::setDraftOfFeedback(const std::optional<std::string>& draft) {
  if (draft) putText(getDraftKeyOfFeedback(), draft);
}

std::optional<std::string> DraftManager::getDraftofFeedback() const { return getText(getDraftKeyOfFeedback()); }

void DraftManager::removeDraftOfFeedback() { remove(getDraftKeyOfFeedback()); }

// ---- notices and homework ----

std::optional<std::string> DraftManager::getDraftKeyOfNotificationWithType(int notificationType) {
  const char* kind = nullptr;
  // The key holds a word rather than the type's number: type 1 gives
  // "DraftManager_Notification_School". A type without a case has no key, which the three
  // functions below take as nothing to do.
  switch (notificationType) {
    case kHomework: kind = "Homework"; break;
    case kSchoolNotice: kind = "School"; break;
    case kClassNotice: kind = "Class"; break;
    default: return std::nullopt;
  }
  return fmt::format("{}_Notification_{}", kPrefix, kind);
}

void DraftManager::setDraftOfNotificationWithContent(const std::string& content,
                                                     const std::vector<std::string>& imageUrls, int notificationType) {
  const std::optional<std::string> key = getDraftKeyOfNotificationWithType(notificationType);
  if (!key) return;
  Draft draft{content, imageUrls, std::nullopt};
  // This date is what getDraftOfNotificationWithType() checks for expiry; notices get none and so
  // stay until overwritten or removed.
  if (notificationType == kHomework) draft.date = qkl::Clock::current().now();
  putDraft(*key, draft);
}

std::optional<DraftManager::Draft> DraftManager::getDraftOfNotificationWithType(int notificationType) {
  const std::optional<std::string> key = getDraftKeyOfNotificationWithType(notificationType);
  if (!key) return std::nullopt;
  std::optional<Draft> draft = getDraft(*key);
  // A homework draft saved at 23:50 and read at 00:10 is removed, though only twenty minutes old.
  // The test is for a different day, not a later one, so a clock set back to an earlier date
  // removes it too. A draft whose date is missing or damaged is kept.
  if (draft && notificationType == kHomework && draft->date && !isSameDay(*draft->date, qkl::Clock::current().now())) {
    remove(*key);
    return std::nullopt;
  }
  return draft;
}

void DraftManager::removeDraftOfNotificationWithType(int notificationType) {
  if (const auto key = getDraftKeyOfNotificationWithType(notificationType)) remove(*key);
}

// ---- comments and replies ----

std::string DraftManager::getDraftKeyOfFeedCommentWithFeedId(int64_t feedId) {
  return fmt::format("{}_Feed_Comment_{}", kPrefix, feedId);
}

void DraftManager::setDraftOfFeedCommentWithContent(const std::string& content, int64_t feedId) {
  if (!content.empty()) putText(getDraftKeyOfFeedCommentWithFeedId(feedId), content);
}

std::optional<std::string> DraftManager::getDraftOfFeedCommentWithFeedId(int64_t feedId) const {
  return getText(getDraftKeyOfFeedCommentWithFeedId(feedId));
}

void DraftManager::removeDraftOfFeedCommentWithFeedId(int64_t feedId) {
  remove(getDraftKeyOfFeedCommentWithFeedId(feedId));
}

std::string DraftManager::getDraftKeyOfFeedCommentReplyWithFeedId(int64_t feedId, int64_t commentId) {
  // Feed 7 and comment 9 give "DraftManager_Feed_7_Comment_9". A feed comment's key has "Comment"
  // where this one has the feed id, so the two forms cannot coincide.
  return fmt::format("{}_Feed_{}_Comment_{}", kPrefix, feedId, commentId);
}

void DraftManager::setDraftOfFeedCommentReplyWithContent(const std::string& content, int64_t feedId,
                                                         int64_t commentId) {
  if (!content.empty()) putText(getDraftKeyOfFeedCommentReplyWithFeedId(feedId, commentId), content);
}

std::optional<std::string> DraftManager::getDraftOfFeedCommentReplyWithFeedId(int64_t feedId,
                                                                              int64_t commentId) const {
  return getText(getDraftKeyOfFeedCommentReplyWithFeedId(feedId, commentId));
}

void DraftManager::removeDraftOfFeedCommentReplyWithFeedId(int64_t feedId, int64_t commentId) {
  remove(getDraftKeyOfFeedCommentReplyWithFeedId(feedId, commentId));
}
