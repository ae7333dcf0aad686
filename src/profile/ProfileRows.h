#ifndef QKL_PROFILE_PROFILEROWS_H_
#define QKL_PROFILE_PROFILEROWS_H_

#include <memory>
#include <string>

#include "profile/ProfileServices.h"
#include "profile/ProfileTable.h"
#include "profile/ProfileUI.h"

namespace qkl {

class ReactiveViewModel;

// The rows that several profile tables share: they open the same screens and record the same
// statistics wherever they appear.
namespace ProfileRows {

// The count key of the feedback conversation's replies.
const std::string& feedbackCountKey();

// "修改密码": the password change screen.
ProfileRow changePassword(const ProfileServices& services, const std::string& identifier);
// "清除缓存": after a confirming sheet, the image cache, and with `voices` the converted voice
// files too; "清除完成" once all of it is gone, else the error.
ProfileRow clearCache(const ProfileServices& services, const std::string& identifier, bool voices);
// "关于<app name>": the about page with the client's identity as "qua".
ProfileRow about(const ProfileServices& services, const std::string& identifier);
// "产品意见反馈": clears the feedback count, then the conversation.
ProfileRow feedback(const ProfileServices& services, const std::string& identifier);
// "邀请家长/老师使用": the invitation share sheet.
ProfileRow invitation(const ProfileServices& services, const std::string& identifier);
// The header rows' tap: the own details of the signed-in user under "个人资料".
void openUserDetail(const ProfileServices& services, ViewController* from);

// The about page's address: the configured "About" with "qua"; empty when none is configured.
std::string aboutURL(const ProfileServices& services);
// The invitation: the configured texts and address, replaced by the online parameters present.
ProfileShare invitationShare(const ProfileServices& services);

}  // namespace ProfileRows
}  // namespace qkl

#endif  // QKL_PROFILE_PROFILEROWS_H_
