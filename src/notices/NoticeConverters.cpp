/*
 * Turns notice records into list rows that are already measured, and builds the line that says who
 * published a notice or who received it. The dispatching functions look at the notice's type, pick
 * the class or school record and hand it on, giving nothing when that record is absent. Both
 * converters run the same course: id and delete button, date, scope line, then fillRow for the
 * body and the files, and the height last. The signed-in user's id steers both the delete button
 * and the wording of the scope line.
 */
#include "notices/NoticeConverters.h"

#include <chrono>

#include "common/QKLLinkTextAddition.h"
#include "common/QKLTimeAgo.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

namespace {

// "<name><tag> 发布于 <date>", or none without a nick name.
std::optional<std::string> publishedBy(const QKLUserInfo* creator, const std::string& date) {
  if (!creator || !creator->nickName()) return std::nullopt;
  std::string name = *creator->nickName();
  if (creator->tag()) name += *creator->tag();
  return name + " 发布于 " + date;
}

bool createdBy(const QKLUserInfo* creator, int64_t loginUserId) {
  // Id 0 means nobody is signed in, so it is refused here; otherwise a creator whose id is 0 would
  // count as the user himself.
  return creator && loginUserId != 0 && creator->userId() == loginUserId;
}

// Fills what both kinds share; the body only when `content` is given.
void fillRow(QKLNoticeCellModel& row, const std::optional<std::string>& content, bool convertEmpty,
             const std::shared_ptr<std::vector<std::string>>& photos,
             const std::shared_ptr<std::vector<std::shared_ptr<QKLAttachment>>>& attachments, int64_t state) {
  const bool hasText = content && !content->empty();
  // Class notices pass `convertEmpty` as false, so a missing or empty body leaves the row's
  // content and links unset; school notices pass true and get a styled empty text instead.
  if (hasText || convertEmpty) {
    const std::shared_ptr<QKLLinkText> text = linkTextWithString(content.value_or(std::string()));
    // Body and links are made from the same text object, which keeps the two in step.
    row.setContentString(bodyAttributeString(*text));
    row.setContentLinks(detectLinks(*text));
  }
  row.setPhotoUrls(photos);
  row.setAttachments(attachments);
  row.setRightButtonStyle(state);
}

}  // namespace

std::string longDateOfSeconds(int64_t seconds) {
  return qklLongDateString(Clock::TimePoint(std::chrono::seconds(seconds)));
}

// Id, scope line and row all branch on this one test, so a notice cannot count as one kind in one
// place and as the other elsewhere.
bool isSchoolNotice(const QKLUnifiedNotice& notice) { return notice.type() != 1; }

int64_t noticeIdOf(const QKLUnifiedNotice& notice) {
  if (!isSchoolNotice(notice)) return notice.classNotice() ? notice.classNotice()->noticeId() : 0;
  return notice.schoolNotice() ? notice.schoolNotice()->noticeId() : 0;
}

std::optional<std::string> classNoticeScope(const QKLNoticeFeed& notice, int64_t loginUserId) {
  const std::string date = longDateOfSeconds(notice.createTime());
  // Somebody else's notice leaves here with the publisher's line, which may be none. The user's
  // own notice always gets a string, even without a class list.
  if (!createdBy(notice.creator().get(), loginUserId)) return publishedBy(notice.creator().get(), date);
  std::string scope = date + " 发送给 ";
  if (const auto& classes = notice.classInfos()) {
    for (size_t i = 0; i < classes->size(); ++i) {
      const auto& info = (*classes)[i];
      if (!info || !info->className_()) continue;
      scope += *info->className_();
      // Two classes named A and B read "A、B".
      if (i + 1 < classes->size()) scope += "、";
    }
  }
  return scope;
}

std::optional<std::string> schoolNoticeScope(const QKLSchoolNoticeFeed& notice, int64_t loginUserId) {
  const std::string date = longDateOfSeconds(notice.createTime());
  if (!createdBy(notice.creator().get(), loginUserId)) return publishedBy(notice.creator().get(), date);
  std::string scope = date + " 发送给 ";
  if (notice.scopeInfo() && !notice.scopeInfo()->empty()) scope += *notice.scopeInfo();
  return scope;
}

std::optional<std::string> scopeStringForNotice(const QKLUnifiedNotice& notice, int64_t loginUserId) {
  if (!isSchoolNotice(notice)) {
    return notice.classNotice() ? classNoticeScope(*notice.classNotice(), loginUserId) : std::nullopt;
  }
  return notice.schoolNotice() ? schoolNoticeScope(*notice.schoolNotice(), loginUserId) : std::nullopt;
}

std::shared_ptr<QKLNoticeCellModel> convertClassNotice(const QKLNoticeFeed& notice, int64_t loginUserId,
                                                       const NoticeRowMetrics& metrics) {
  auto row = std::make_shared<QKLNoticeCellModel>();
  row->setDataId(notice.noticeId());
  row->setIsSchoolNotice(false);
  // The same creator test picks the wording of the scope line, so a row with a delete button also
  // reads as sent by the user.
  row->setShowDeletedButton(createdBy(notice.creator().get(), loginUserId));
  row->setDateString("发布时间：" + longDateOfSeconds(notice.createTime()));
  row->setScopeString(classNoticeScope(notice, loginUserId));
  fillRow(*row, notice.content(), false, notice.photoURLs(), notice.attachmentList(), notice.state());
  // Called for its effect of caching the height. It has to come last, because it measures the
  // fields set above and later calls return the cached value.
  row->cellHeight(metrics);
  return row;
}

std::shared_ptr<QKLNoticeCellModel> convertSchoolNotice(const QKLSchoolNoticeFeed& notice, int64_t loginUserId,
                                                        const NoticeRowMetrics& metrics) {
  auto row = std::make_shared<QKLNoticeCellModel>();
  row->setDataId(notice.noticeId());
  row->setIsSchoolNotice(true);
  row->setShowDeletedButton(createdBy(notice.creator().get(), loginUserId));
  row->setDateString(longDateOfSeconds(notice.createTime()));
  row->setScopeString(schoolNoticeScope(notice, loginUserId));
  fillRow(*row, notice.content(), true, notice.photoURLs(), notice.attachmentList(), notice.state());
  row->cellHeight(metrics);
  return row;
}

std::shared_ptr<QKLNoticeCellModel> convertToCellModelWithNotice(const QKLUnifiedNotice& notice, int64_t loginUserId,
                                                                 const NoticeRowMetrics& metrics) {
  if (!isSchoolNotice(notice)) {
    return notice.classNotice() ? convertClassNotice(*notice.classNotice(), loginUserId, metrics) : nullptr;
  }
  return notice.schoolNotice() ? convertSchoolNotice(*notice.schoolNotice(), loginUserId, metrics) : nullptr;
}

}  // namespace qkl
