#ifndef QKL_ACCOUNT_PROFILEEDITS_H_
#define QKL_ACCOUNT_PROFILEEDITS_H_

#include <string>

class QKLLoginManager;
class QKLUserProfileManager;

// How the signed-in user's record changes after the server has taken a change of number, name or
// nickname: the login user, every role of the account, the login history where the account name
// changes, the stored profile and the announcement to the screens that show it.
// Main thread only.
namespace qkl::ProfileEdits {

// The account is named by its mobile number (its account name equals its number).
bool accountNamedByMobile(const QKLUserProfileManager& profile);
// The account is named by its custom name.
bool accountNamedByCustomId(const QKLUserProfileManager& profile);

// A new mobile number; when `renameAccount`, the account name becomes the number too and the
// login history records the user under it.
void applyMobilePhone(QKLUserProfileManager& profile, QKLLoginManager& login, const std::string& phone, bool renameAccount);
// A new custom name; when `renameAccount`, the account name becomes the name too, as above.
void applyCustomId(QKLUserProfileManager& profile, QKLLoginManager& login, const std::string& name, bool renameAccount);
// A new nickname for every role of the account (no announcement: the interface is rebuilt).
void applyNickName(QKLUserProfileManager& profile, const std::string& nickName);

}  // namespace qkl::ProfileEdits

#endif  // QKL_ACCOUNT_PROFILEEDITS_H_
