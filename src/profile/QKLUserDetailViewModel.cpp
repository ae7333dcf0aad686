/*
 * Builds the user's detail table by role and carries out the edits started from its rows. A row's
 * action opens a picker or a sheet, the answer starts a request, and the request's reply step
 * writes the new value into the user and calls changed(), which saves it and announces it on the
 * update channel. The subscription made in the constructor hears this and rebuilds the table.
 * setUserInfo has to come before the build: without a record the role is -1 and the table gets its
 * footer but no rows.
 */
#include "profile/QKLUserDetailViewModel.h"

#include <any>

#include "foundation/ErrorReason.h"
#include "profile/ProfileUI.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLUploadTask.h"
#include "transport/QKLThriftSession.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {
namespace {

// ModifyUserBirthday and ModifyUserGender each send one of these masks together with the one field
// it names.
constexpr int64_t kMaskBirthday = 8;
constexpr int64_t kMaskGender = 16;

// Gives "a,b" for " a,b \n". The early return for blank text is needed because substr throws when
// it starts at npos.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The change methods return this at once when there is no session, so a caller handles it in the
// same error handler as a failed request.
template <class T>
Signal<T> noSession() {
  return Signal<T>::error(errorWithCode(-1, std::string("网络不可用")));
}

}  // namespace

QKLUserDetailViewModel::QKLUserDetailViewModel(ProfileServices services) : ProfileLayoutViewModel(std::move(services)) {
  if (services_.profile) {
    // Only changes from now on: an announcement made before this screen opened is not replayed.
    const auto& channel = services_.profile->updateChannel();
    // Has to go out before the subscription below: what the new subscriber is then given first is
    // this empty value, which its handler skips.
    channel.leadingTerminal().sendNext(std::nullopt);
    std::weak_ptr<bool> alive = alive_;
    work_.add(channel.followingTerminal().signal().subscribeNext([this, alive](const std::optional<bool>& value) {
      // Tests that a value is present, not that it is true; an announced false would rebuild as
      // well.
      if (value && !alive.expired()) buildLayoutStorage();
    }));
  }
}

QKLUserDetailViewModel::~QKLUserDetailViewModel() {
  *alive_ = false;
  // Ends the signals that went through untilGone. Their reply steps use this without checking
  // alive_, so a new change request has to go through untilGone too.
  ended_.sendCompleted();
}

std::string QKLUserDetailViewModel::gender() const {
  // Without a record the code is -1, which falls through to the prompt.
  const int32_t code = userInfo_ ? userInfo_->gender() : -1;
  return code == 0 ? "男" : code == 1 ? "女" : "点击设置性别";
}

ProfileRow QKLUserDetailViewModel::valueRow(const std::string& title, const std::string& detail) const {
  ProfileRow row{ProfileRowContent{"QKLBaseValue2Cell", title}, {}};
  row.content.detail = detail;
  return row;
}

// Each section is filled completely before the next one is added, so no section reference is used
// after a later addSection. Keep that order when adding rows, unless the table is known to keep
// earlier references valid.
void QKLUserDetailViewModel::buildLayoutStorage() {
  ProfileTable table;
  table.footerHeight = kFooterHeight;
  const int32_t role = userInfo_ ? userInfo_->role() : -1;
  // Role 0 gets the name, gender, birthday, school and class rows in a section of their own, with
  // gender and birthday editable. A role that neither branch names gets the footer alone.
  if (role == 0) {
    ProfileSection& own = table.addSection(std::nullopt, 15, 1);
    layoutAvatar(own);
    layoutAccountLayout(own);
    layoutPhoneNumberLayout(own);
    ProfileSection& child = table.addSection(std::string("孩子信息"), 35, 1);
    layoutFamilyNameLayout(child);
    layoutGenderWithSection(child, true);
    layoutBirthdayWithSection(child, true);
    layoutSchoolWithSection(child);
    layoutClassWithSection(child);
  } else if (role == 1 || role == 3 || role == 7 || role == 2) {
    // Role 2, for example, gets the avatar, then account, phone, name, gender, birthday, school
    // and class in the second section, then the parent's number in a third. Its gender and
    // birthday rows are built without an action and so cannot be edited.
    layoutAvatar(table.addSection(std::nullopt, 15, 1));
    ProfileSection& second = table.addSection(std::nullopt, role == 2 ? 15 : 14, 1);
    layoutAccountLayout(second);
    layoutPhoneNumberLayout(second);
    layoutNicknameLayout(second);
    if (role == 2) {
      layoutGenderWithSection(second, false);
      layoutBirthdayWithSection(second, false);
      layoutSchoolWithSection(second);
      layoutClassWithSection(second);
      layoutParentTelWithSection(table.addSection(std::string("家长信息"), 35, 1));
    } else if (role == 7) {
      // Role 7 ends with a section that has no rows.
      table.addSection(std::nullopt, 14, 1);
    } else {
      layoutGenderWithSection(second, true);
      ProfileSection& third = table.addSection(std::nullopt, 14, 1);
      // Only roles 1 and 3 reach this line: 1 gets school and class, 3 gets the position.
      role == 1 ? (layoutSchoolWithSection(third), layoutClassWithSection(third)) : layoutPositionWithSection(third);
    }
  }
  std::weak_ptr<ProfileUI> weakUI = services_.ui;
  std::weak_ptr<bool> alive = alive_;
  // The footer is filled later, through nested callbacks that may run after the view model is
  // gone. They work on their own weak pointers, and this is used only in the innermost one, after
  // its alive check.
  publish(std::move(table), [this, weakUI, alive](QWidget* footer) {
    auto ui = weakUI.lock();
    if (!ui) return;
    ui->fillLogoutFooter(footer, [this, weakUI, alive](ViewController* owner) {
      auto live = weakUI.lock();
      if (!live || alive.expired()) return;
      live->actionSheet(owner, {{"退出登录", true}}, [this, alive](int index) {
        // Index 0 is the sheet's single entry, the sign-out; another index does nothing.
        if (index == 0 && !alive.expired()) logout();
      });
    });
  });
}

void QKLUserDetailViewModel::logout() {
  // Everything below may end this screen: keep what is needed.
  ProfileServices services = services_;
  services.record("40100_04");
  // The library is held weakly and skipped if it is already gone. The sign-in interface is asked
  // for last, after the user's data has been told to clear.
  if (auto library = services.accountLibrary.lock()) library->logout();
  if (services.login) {
    services.login->cleanUserData().sendNext(false);
    services.login->exchangeUI().sendNext(true);
  }
}

void QKLUserDetailViewModel::layoutAvatar(ProfileSection& section) {
  ProfileRow row{ProfileRowContent{"QKLBaseImage1Cell", "头像"}, {}};
  row.content.iconUrl = userInfo_ ? userInfo_->avatarURL().value_or("") : std::string();
  row.content.placeholder = "avatar_default";
  std::weak_ptr<bool> alive = alive_;
  // The picked image runs through uploadAvatar, which uploads it and then posts its URL. Both the
  // view model and the interface are checked again when the picker answers, since either may have
  // gone while it was open.
  row.action = [this, alive](ViewController* from) {
    services_.record("40100_01");
    if (!services_.ui) return;
    std::weak_ptr<ProfileUI> weakUI = services_.ui;
    services_.ui->pickPhoto(from, 0, [this, alive, weakUI](const RgbImage& image) {
      auto ui = weakUI.lock();
      if (alive.expired() || !ui) return;
      ui->showProgress("上传中...");
      work_.add(uploadAvatar(image).subscribe(
          [this, alive, weakUI](const std::shared_ptr<QKLChangeUserInfoRsp>&) {
            if (auto live = weakUI.lock()) live->dismissProgress();
            // With a profile, changed() has already announced the new avatar by now; this call
            // also refreshes the table when there is no profile and so no announcement.
            if (!alive.expired()) buildLayoutStorage();
          },
          [weakUI](const Error& error) {
            if (auto live = weakUI.lock()) live->showError(errorMessage(error));
          }));
    });
  };
  section.rows.push_back(std::move(row));
}

void QKLUserDetailViewModel::layoutAccountLayout(ProfileSection& section) {
  const std::string customId = userInfo_ ? userInfo_->customId().value_or("") : std::string();
  ProfileRow row = valueRow("帐号", customId.empty() ? "未设置" : customId);
  // The action takes a copy of the services instead of this, so it needs no alive check.
  ProfileServices services = services_;
  // The screen receives the id itself, empty when none is set, not the "未设置" shown in the row.
  row.action = [services, customId](ViewController* from) {
    if (services.ui) services.ui->pushScreen(from, "QKLBindUserNameController", {{"originUserName", customId}});
  };
  section.rows.push_back(std::move(row));
}

void QKLUserDetailViewModel::layoutPhoneNumberLayout(ProfileSection& section) {
  const std::string mobile = userInfo_ ? userInfo_->mobilePhone().value_or("") : std::string();
  ProfileRow row = valueRow(mobile.empty() ? "绑定手机号" : "已绑定手机号", mobile.empty() ? "尚未绑定手机号" : mobile);
  if (mobile.empty()) {
    row.content.iconName = "icon_warning";
    row.content.detailColor = "#F65136";
  }
  ProfileServices services = services_;
  // Chosen at build time from the same number as the texts, so title, warning and target screen
  // agree; a number bound later changes them at the next build.
  const std::string screen = mobile.empty() ? "QKLBindMobileController" : "QKLUserMobileController";
  row.action = [services, screen](ViewController* from) {
    if (services.ui) services.ui->pushScreen(from, screen);
  };
  section.rows.push_back(std::move(row));
}

void QKLUserDetailViewModel::layoutNicknameLayout(ProfileSection& section) {
  section.rows.push_back(valueRow("姓名", userInfo_ ? userInfo_->nickName().value_or("") : std::string()));
}

// Has the same title as the row of layoutNicknameLayout but reads familyName; used for role 0,
// under the child's section.
void QKLUserDetailViewModel::layoutFamilyNameLayout(ProfileSection& section) {
  section.rows.push_back(valueRow("姓名", userInfo_ ? userInfo_->familyName().value_or("") : std::string()));
}

void QKLUserDetailViewModel::layoutGenderWithSection(ProfileSection& section, bool edit) {
  ProfileRow row = valueRow("性别", gender());
  if (edit) {
    std::weak_ptr<bool> alive = alive_;
    row.action = [this, alive](ViewController* from) {
      if (!services_.ui) return;
      std::weak_ptr<ProfileUI> weakUI = services_.ui;
      // The chosen index is sent as the gender code, so the order of the entries has to match
      // gender(): 0 for "男", 1 for "女".
      services_.ui->actionSheet(from, {{"男"}, {"女"}}, [this, alive, weakUI](int index) {
        auto ui = weakUI.lock();
        if (alive.expired() || !ui) return;
        ui->showProgress("提交中...");
        // The success handler does not rebuild: by the time it runs, ModifyUserGender has called
        // changed(), and the update channel brings the new table.
        work_.add(ModifyUserGender(index).subscribe(
            [weakUI](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
              if (auto live = weakUI.lock()) live->dismissProgress();
            },
            [weakUI](const Error& error) {
              if (auto live = weakUI.lock()) live->showError(errorMessage(error));
            }));
      });
    };
  }
  section.rows.push_back(std::move(row));
}

void QKLUserDetailViewModel::layoutBirthdayWithSection(ProfileSection& section, bool edit) {
  const std::string birthday = userInfo_ ? userInfo_->birthday().value_or("") : std::string();
  // A recorded date is shown in either mode; without one, the prompt appears only if the row can
  // be edited, otherwise the value stays blank.
  ProfileRow row = valueRow("生日", !birthday.empty() ? birthday : edit ? "点击设置生日" : "");
  if (edit) {
    std::weak_ptr<bool> alive = alive_;
    row.action = [this, alive, birthday](ViewController* from) {
      if (!services_.ui) return;
      std::weak_ptr<ProfileUI> weakUI = services_.ui;
      // The picker gets no start date when none is recorded. The date travels as text in both
      // directions and is not parsed or checked here.
      services_.ui->pickDate(from, birthday.empty() ? std::nullopt : std::optional<std::string>(birthday),
                             [this, alive, weakUI](const std::string& date) {
                               auto ui = weakUI.lock();
                               if (alive.expired() || !ui) return;
                               ui->showProgress("提交中...");
                               work_.add(ModifyUserBirthday(date).subscribe(
                                   [weakUI](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
                                     if (auto live = weakUI.lock()) live->dismissProgress();
                                   },
                                   [weakUI](const Error& error) {
                                     if (auto live = weakUI.lock()) live->showError(errorMessage(error));
                                   }));
                             });
    };
  }
  section.rows.push_back(std::move(row));
}

void QKLUserDetailViewModel::layoutSchoolWithSection(ProfileSection& section) {
  section.rows.push_back(valueRow("学校", userInfo_ ? userInfo_->schoolName().value_or("") : std::string()));
}

void QKLUserDetailViewModel::layoutPositionWithSection(ProfileSection& section) {
  section.rows.push_back(valueRow("职务", userInfo_ ? userInfo_->tag().value_or("") : std::string()));
}

void QKLUserDetailViewModel::layoutParentTelWithSection(ProfileSection& section) {
  section.rows.push_back(valueRow("家长手机号", userInfo_ ? userInfo_->parentMobilePhone().value_or("") : std::string()));
}

// The profile's class list wins as soon as it yields one entry, and a class without a name counts
// there as an empty entry. Otherwise the record's text is split, and its trimmed form is written
// back to the record, which is why the method is not const.
std::vector<std::string> QKLUserDetailViewModel::classNames() {
  std::vector<std::string> names;
  if (services_.profile && services_.profile->classList()) {
    for (const auto& info : *services_.profile->classList()) {
      if (info) names.push_back(info->className_().value_or(""));
    }
  }
  if (!names.empty() || !userInfo_) return names;
  const std::string text = trimmed(userInfo_->classNames().value_or(""));
  userInfo_->setClassNames(text);
  // Either separator the service has used; empty pieces are no class.
  std::string piece;
  // The added space closes the last piece, which would otherwise be lost. "a, b,,c" gives a, b and
  // c: the space after the first comma and the second of the two commas meet an empty piece and
  // add nothing. A name containing a space is split in two.
  for (char c : text + " ") {
    if (c == ' ' || c == ',') {
      if (!piece.empty()) names.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  return names;
}

void QKLUserDetailViewModel::layoutClassWithSection(ProfileSection& section) {
  std::vector<std::string> names = classNames();
  // One class is shown in the row itself. With two or more the value stays blank and a tap opens
  // the list; with none the row is blank and has no action.
  ProfileRow row = valueRow("班级", names.size() == 1 ? names.front() : std::string());
  if (names.size() >= 2) {
    std::string list;
    // The screen takes the names as one string with a line break between them, "一班\n二班" for two
    // classes.
    for (const std::string& name : names) list += (list.empty() ? "" : "\n") + name;
    ProfileServices services = services_;
    row.action = [services, list](ViewController* from) {
      services.record("40100_03");
      if (services.ui) services.ui->pushScreen(from, "QKLClassListViewModel", {{"classList", list}, {"title", "班级"}});
    };
  }
  section.rows.push_back(std::move(row));
}

// To be called after the new value is in the user: it saves first and then announces, so whoever
// rebuilds on the channel reads the new value. Without a profile it neither saves nor announces.
void QKLUserDetailViewModel::changed() {
  if (!services_.profile) return;
  services_.profile->save();
  services_.profile->updateChannel().leadingTerminal().sendNext(true);
}

Signal<std::shared_ptr<QKLChangeUserInfoRsp>> QKLUserDetailViewModel::uploadAvatar(const RgbImage& image) {
  using Reply = std::shared_ptr<QKLChangeUserInfoRsp>;
  std::shared_ptr<QKLUploadTask> task = QKLUploadTask::taskWithAvatar(image);
  if (!task) return Signal<Reply>::error(errorWithCode(-1, std::string("图片保存失败")));
  // Holds the latest upload only; the next one replaces it.
  task_ = task;
  std::weak_ptr<bool> alive = alive_;
  // The upload is not tied to ended_, so it can finish after the view model is gone. The alive
  // check therefore comes first, and the empty signal ends the chain without a change request.
  return task->resume().flattenMap([this, alive](const std::any& value) {
    if (alive.expired()) return Signal<Reply>::empty();
    const std::string* url = std::any_cast<std::string>(&value);
    if (url == nullptr || url->empty()) return Signal<Reply>::error(errorWithCode(-1, std::string("上传失败")));
    return updateUserAvatar(*url);
  });
}

Signal<std::shared_ptr<QKLChangeUserInfoRsp>> QKLUserDetailViewModel::updateUserAvatar(const std::string& url) {
  using Reply = std::shared_ptr<QKLChangeUserInfoRsp>;
  if (!services_.session) return noSession<Reply>();
  auto request = std::make_shared<QKLChangeUserInfoReq>();
  request->setType(0);
  // The request carries the avatar being replaced; with nobody signed in the old value is left
  // unset.
  if (auto user = services_.loginUser()) request->setOldValue(user->avatarURL());
  request->setNewValue(url);
  return untilGone(services_.session->send<QKLChangeUserInfoRsp>(request).doNext([this, url](const Reply&) {
    // Looked up again because the user may have signed out since the request was sent; then
    // nothing is updated or announced.
    std::shared_ptr<QKLUserInfo> user = services_.loginUser();
    if (!user) return;
    // Only the signed-in user gets the URL, while the avatar row reads userInfo_, so the row shows
    // the new picture when both are the same object.
    user->setAvatarURL(url);
    if (services_.addressBookAvatarChanged) services_.addressBookAvatarChanged(user->userId(), url);
    changed();
  }));
}

Signal<std::shared_ptr<QKLModifyUserInfoRsp>> QKLUserDetailViewModel::ModifyUserGender(int32_t gender) {
  using Reply = std::shared_ptr<QKLModifyUserInfoRsp>;
  if (!services_.session) return noSession<Reply>();
  auto request = std::make_shared<QKLModifyUserInfoReq>();
  request->setModifyMask(kMaskGender);
  request->setGender(gender);
  return untilGone(services_.session->send<QKLModifyUserInfoRsp>(request).doNext([this, gender](const Reply&) {
    // The shown record and the signed-in user are both written, in case they are different
    // objects; changed() comes after both.
    if (userInfo_) userInfo_->setGender(gender);
    if (auto user = services_.loginUser()) user->setGender(gender);
    changed();
  }));
}

Signal<std::shared_ptr<QKLModifyUserInfoRsp>> QKLUserDetailViewModel::ModifyUserBirthday(const std::string& birthday) {
  using Reply = std::shared_ptr<QKLModifyUserInfoRsp>;
  if (!services_.session) return noSession<Reply>();
  auto request = std::make_shared<QKLModifyUserInfoReq>();
  request->setModifyMask(kMaskBirthday);
  request->setBirthday(birthday);
  return untilGone(services_.session->send<QKLModifyUserInfoRsp>(request).doNext([this, birthday](const Reply&) {
    // As with the gender, both records are written before the announcement, so the rebuilt row
    // shows the new date.
    if (userInfo_) userInfo_->setBirthday(birthday);
    if (auto user = services_.loginUser()) user->setBirthday(birthday);
    changed();
  }));
}

}  // namespace qkl
