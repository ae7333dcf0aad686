#ifndef QKL_NOTICES_NOTICECONVERTERS_H_
#define QKL_NOTICES_NOTICECONVERTERS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "notices/NoticeRowMetrics.h"
#include "notices/QKLNoticeCellModel.h"
#include "protocol/notices/NoticesTypes.h"

// The rows of the notice lists from notice records: shared by the unified list and the
// page-based lists. `loginUserId` is the signed-in user's (0 when none), who may delete what he
// created and reads "发送给" lines on them.
// Thread-safe (no state).

namespace qkl {

// A class notice (`type` 1) or a school notice (any other type) as a measured row; nullptr when
// the notice holds no record of its kind.
std::shared_ptr<QKLNoticeCellModel> convertToCellModelWithNotice(const QKLUnifiedNotice& notice, int64_t loginUserId,
                                                                 const NoticeRowMetrics& metrics);
std::shared_ptr<QKLNoticeCellModel> convertClassNotice(const QKLNoticeFeed& notice, int64_t loginUserId,
                                                       const NoticeRowMetrics& metrics);
std::shared_ptr<QKLNoticeCellModel> convertSchoolNotice(const QKLSchoolNoticeFeed& notice, int64_t loginUserId,
                                                        const NoticeRowMetrics& metrics);

// The line under a notice: "<date> 发送给 <receivers>" on the user's own notices, else
// "<name><tag> 发布于 <date>"; none when the creator has no nick name.
std::optional<std::string> scopeStringForNotice(const QKLUnifiedNotice& notice, int64_t loginUserId);
std::optional<std::string> classNoticeScope(const QKLNoticeFeed& notice, int64_t loginUserId);
std::optional<std::string> schoolNoticeScope(const QKLSchoolNoticeFeed& notice, int64_t loginUserId);

// The notice's kind and id as its row knows them.
bool isSchoolNotice(const QKLUnifiedNotice& notice);
int64_t noticeIdOf(const QKLUnifiedNotice& notice);

// "3月5日 08:05" of a creation time in seconds since 1970.
std::string longDateOfSeconds(int64_t seconds);

}  // namespace qkl

#endif  // QKL_NOTICES_NOTICECONVERTERS_H_
