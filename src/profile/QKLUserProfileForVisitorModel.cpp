/*
 * Builds the visitor's table: a header from the signed-in user, then one section of entries that
 * ProfileRows supplies. Every build reads the user again and starts from an empty table, so
 * nothing of the previous one has to be updated.
 */
#include "profile/QKLUserProfileForVisitorModel.h"

#include "profile/ProfileRows.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

QKLUserProfileForVisitorModel::QKLUserProfileForVisitorModel(ProfileServices services)
    : ProfileLayoutViewModel(std::move(services)) {
  followUserChanges();
}

void QKLUserProfileForVisitorModel::buildLayoutStorage() {
  userInfo_ = services_.loginUser();
  // The header's action keeps this copy and not the view model, so it does not depend on the view
  // model's lifetime.
  ProfileServices services = services_;
  ProfileTable table;
  ProfileRow header{ProfileRowContent{"QKLBaseImage3Cell"}, {}};
  if (userInfo_) {
    header.content.title = userInfo_->nickName().value_or("");
    header.content.iconUrl = userInfo_->avatarURL().value_or("");
  }
  header.content.placeholder = "avatar_default";
  header.action = [services](ViewController* from) {
    services.record("40000_01");
    ProfileRows::openUserDetail(services, from);
  };
  table.addSection(std::nullopt, 15, 0.1).rows.push_back(std::move(header));

  ProfileSection& entries = table.addSection(std::nullopt, 15, 0.1);
  const std::string cell = "QKLBaseValue1Cell";
  entries.rows.push_back(ProfileRows::changePassword(services_, cell));
  // Only the pictures here: the visitor has no voices to clear.
  entries.rows.push_back(ProfileRows::clearCache(services_, cell, false));
  entries.rows.push_back(ProfileRows::about(services_, cell));
  entries.rows.push_back(ProfileRows::feedback(services_, cell));
  // The callback is optional and is tested before the call; unset or answering false, it leaves
  // the invitation out.
  if (services_.canBeShared && services_.canBeShared()) entries.rows.push_back(ProfileRows::invitation(services_, cell));
  publish(std::move(table));
}

}  // namespace qkl
