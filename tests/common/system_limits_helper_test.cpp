/*
 * Checks how the helper turns a device permission into a yes or no answer and an alert. Each check
 * reads the current status from the permissions object, writes the answer through a pointer that
 * may be null, and on a refusal passes title, button and tap action to the alert function given at
 * construction. The fixture supplies a fake permissions object and an alert function that records
 * instead of showing. The last test covers the fixed answers of the Linux implementation.
 */
#include "common/QNSystemLimitsHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/FakeDevicePermissions.h"
#include "platform/LinuxDevicePermissions.h"

namespace qkl {
namespace {

// One recorded alert. Keeping onTap lets a test press the button later, as a user would, after the
// check has returned.
struct Alert {
  std::string title;
  std::string button;
  std::function<void()> onTap;
};

class SystemLimitsHelperTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeDevicePermissions> permissions_ = std::make_shared<FakeDevicePermissions>();
  std::vector<Alert> alerts_;
  // Must stay below permissions_: members are initialised in the order they are declared, and the
  // helper takes that pointer. The lambda captures the fixture and appends to alerts_ when a check
  // raises an alert.
  QNSystemLimitsHelper helper_{permissions_, [this](const std::string& title, const std::string& button,
                                                    std::function<void()> onTap) {
                                 alerts_.push_back({title, button, std::move(onTap)});
                               }};
};

using Check = void (QNSystemLimitsHelper::*)(bool*, std::function<void()>) const;

TEST_F(SystemLimitsHelperTest, OnlyARefusalOrAMissingDeviceIsNotAllowed) {
  struct Case {
    DeviceResource resource;
    Check check;
    AuthorizationStatus status;
    bool allowed;
    const char* title;
  };
  // Not determined and restricted both count as allowed; kDenied and kNotAvailable are the
  // statuses that refuse. A null title means that no alert is expected. A missing camera has its
  // own text, as changing the settings would not help.
  const Case cases[] = {
      {DeviceResource::kPhotoLibrary, &QNSystemLimitsHelper::canAccessAssetLibrary, AuthorizationStatus::kNotDetermined, true, nullptr},
      {DeviceResource::kPhotoLibrary, &QNSystemLimitsHelper::canAccessAssetLibrary, AuthorizationStatus::kRestricted, true, nullptr},
      {DeviceResource::kPhotoLibrary, &QNSystemLimitsHelper::canAccessAssetLibrary, AuthorizationStatus::kAuthorized, true, nullptr},
      {DeviceResource::kPhotoLibrary, &QNSystemLimitsHelper::canAccessAssetLibrary, AuthorizationStatus::kDenied, false,
       "请在iPhone/iPad的“设置-隐私-照片”选项中，允许访问照片"},
      {DeviceResource::kCamera, &QNSystemLimitsHelper::canAccessAssetCamera, AuthorizationStatus::kDenied, false,
       "请在iPhone/iPad的“设置-隐私-相机”选项中，允许访问相机"},
      {DeviceResource::kCamera, &QNSystemLimitsHelper::canAccessAssetCamera, AuthorizationStatus::kNotAvailable, false,
       "此设备没有可用的相机"},
      {DeviceResource::kCamera, &QNSystemLimitsHelper::canAccessAssetCamera, AuthorizationStatus::kAuthorized, true, nullptr},
      {DeviceResource::kLocation, &QNSystemLimitsHelper::canAccessAssetLocation, AuthorizationStatus::kDenied, false,
       "请在iPhone/iPad的“设置-隐私-位置服务”选项中，允许访问位置"},
      {DeviceResource::kLocation, &QNSystemLimitsHelper::canAccessAssetLocation, AuthorizationStatus::kRestricted, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // The whole table runs on one fixture, so alerts from the case before must go, or the count of
    // one below would be wrong.
    alerts_.clear();
    permissions_->setStatus(c.resource, c.status);
    // Starts as the opposite of the expected answer, so a check that never writes to the pointer
    // fails the test.
    bool answer = !c.allowed;
    (helper_.*c.check)(&answer, {});
    EXPECT_EQ(answer, c.allowed);
    if (c.title) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0].title, c.title);
      EXPECT_EQ(alerts_[0].button, "确定");
    } else {
      EXPECT_TRUE(alerts_.empty());
    }
  }
}

TEST_F(SystemLimitsHelperTest, TheAlertShowsWithoutAnAnswerAndItsButtonRunsTheConfirmBlock) {
  permissions_->setStatus(DeviceResource::kCamera, AuthorizationStatus::kDenied);
  int confirmed = 0;
  // A null answer pointer must neither crash nor suppress the alert.
  helper_.canAccessAssetCamera(nullptr, [&] { ++confirmed; });
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(confirmed, 0);  // returns before the user answers
  alerts_[0].onTap();
  EXPECT_EQ(confirmed, 1);

  helper_.canAccessAssetCamera(nullptr);  // no confirm block: the tap does nothing more
  // The recorded action has to be callable even without a confirm block, because calling an empty
  // std::function throws. The count stays at 1, so the earlier block is not run again either.
  alerts_[1].onTap();
  EXPECT_EQ(confirmed, 1);

  // The status is read at each call: allowed in the settings, allowed at once.
  permissions_->setStatus(DeviceResource::kCamera, AuthorizationStatus::kAuthorized);
  bool answer = false;
  helper_.canAccessAssetCamera(&answer);
  EXPECT_TRUE(answer);
  // Both alerts come from the two refused calls; the authorised one added none.
  EXPECT_EQ(alerts_.size(), 2u);
}

TEST(LinuxDevicePermissionsTest, PhotosAndLocationAreGrantedAndThereIsNoCamera) {
  LinuxDevicePermissions permissions;
  EXPECT_EQ(permissions.authorizationStatus(DeviceResource::kPhotoLibrary), AuthorizationStatus::kAuthorized);
  EXPECT_EQ(permissions.authorizationStatus(DeviceResource::kLocation), AuthorizationStatus::kAuthorized);
  EXPECT_EQ(permissions.authorizationStatus(DeviceResource::kCamera), AuthorizationStatus::kNotAvailable);
}

}  // namespace
}  // namespace qkl
