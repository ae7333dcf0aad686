// The school portal's pictures on the development server: school staff post addresses of the
// image bucket, which the school's position-1 banners then answer; everyone else, and any other
// address, is refused and changes nothing.

#include "devserver/profile/PortalService.h"

#include <gtest/gtest.h>

#include <map>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/news/NewsTypes.h"

namespace qkl::devserver {
namespace {

// Posts picture addresses as one user and reads the banners back as others, through the same
// callable that the message server would use. The service looks users up through a callback into a
// map that the fixture fills, and takes role and school from there. Pictures are kept per school
// inside the service, so a post by the staff of school 10 shows for every user of that school and
// for nobody in school 20. An empty optional means the service leaves the request to the next one,
// which differs from an answer with a refusal code.
constexpr int64_t kStaff = 1;         // school 10
constexpr int64_t kTeacher = 2;       // school 10
constexpr int64_t kParent = 3;        // school 10
constexpr int64_t kOtherStaff = 4;    // school 20
// Not entered in users_, so the lookup gives null for this id.
constexpr int64_t kNobody = 99;
constexpr const char* kPicture = "http://images.localhost:8082/image_1";

class PortalServiceTest : public ::testing::Test {
 protected:
  PortalServiceTest()
      : service_([this](int64_t userId) { return users_.count(userId) ? users_.at(userId) : nullptr; },
                 PortalService::bucketBases("http://localhost:8082", "images")) {
    // Filled after service_ is constructed. That works because the callback holds `this` and reads
    // the map only when a request asks for a user.
    users_ = {{kStaff, user(3, 10)}, {kTeacher, user(1, 10)}, {kParent, user(0, 10)}, {kOtherStaff, user(3, 20)}};
  }

  // Role and school are the only fields set: role 3 is the staff here, 1 the teacher and 0 the
  // parent.
  static std::shared_ptr<QKLUserInfo> user(int32_t role, int64_t schoolId) {
    auto info = std::make_shared<QKLUserInfo>();
    info->setRole(role);
    info->setSchoolId(schoolId);
    return info;
  }

  std::optional<MessageServer::ServiceReply> post(int64_t userId, std::vector<std::string> urls) {
    QKLPostSchoolBackgroundImgReq request;
    request.setUrlList(std::make_shared<std::vector<std::string>>(std::move(urls)));
    // A callable is fetched for each request; the pictures live in service_, so they carry over
    // from one call to the next.
    return service_.asService()("PostSchoolBackgroundImgReq", request.encode(), userId);
  }

  // The pictures of the position-`type` banners that `userId` is answered; none when this service
  // leaves the request to the next one.
  std::optional<std::vector<std::string>> banners(int64_t userId, int64_t type = 1) {
    QKLGetBannerListReq request;
    request.setType(type);
    auto reply = service_.asService()("GetBannerListReq", request.encode(), userId);
    if (!reply) return std::nullopt;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(reply->code, 0);
    auto list = std::dynamic_pointer_cast<QKLGetBannerListRsp>(reply->body);
    std::vector<std::string> pictures;
    if (list && list->bannerList()) {
      // A banner without an address becomes an empty string and is not skipped, so the list keeps
      // its length and a comparison shows the gap.
      for (const auto& banner : *list->bannerList()) pictures.push_back(banner->picUrl().value_or(""));
    }
    return pictures;
  }

  // Declared before service_, so the map is destroyed after the service whose callback reads it.
  std::map<int64_t, std::shared_ptr<QKLUserInfo>> users_;
  PortalService service_;
};

TEST_F(PortalServiceTest, StaffPicturesBecomeTheirSchoolsPortalBannersInOrder) {
  EXPECT_EQ(banners(kTeacher), std::nullopt) << "a school without pictures is left to the shell's banners";

  // One address with http and one with https: both schemes of the bucket host are accepted, and
  // the order must survive.
  const std::vector<std::string> pictures = {kPicture, "https://images.localhost:8082/image_2"};
  auto reply = post(kStaff, pictures);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->code, 0);
  EXPECT_TRUE(std::dynamic_pointer_cast<QKLPostSchoolBackgroundImgRsp>(reply->body));

  for (int64_t viewer : {kStaff, kTeacher, kParent}) EXPECT_EQ(banners(viewer), pictures) << viewer;
  EXPECT_EQ(banners(kOtherStaff), std::nullopt) << "another school keeps its own";
  // The same teacher has just been given the pictures at position 1, so only the type keeps them
  // back.
  EXPECT_EQ(banners(kTeacher, 2), std::nullopt) << "other positions are not the portal's";
  EXPECT_EQ(banners(kNobody), std::nullopt);

  // Two pictures were stored and one is posted. The result must be that one, not three.
  ASSERT_TRUE(post(kStaff, {"http://images.localhost:8082/image_3"}));
  EXPECT_EQ(banners(kParent), std::vector<std::string>{"http://images.localhost:8082/image_3"})
      << "a new post replaces the pictures";
}

TEST_F(PortalServiceTest, RefusalsLeaveThePicturesAsTheyWere) {
  // Gives every refusal below something it could damage.
  ASSERT_EQ(post(kStaff, {kPicture})->code, 0);
  // The first three rows send a good address, so only the user is at fault; the others come from
  // the staff, so only the list is. The bases end in a slash after the port, which is why
  // `8082.example.com` does not match. In the last row one foreign address refuses the good one
  // with it.
  const struct {
    int64_t userId;
    std::vector<std::string> urls;
    int32_t code;
    const char* message;
  } cases[] = {
      {kTeacher, {kPicture}, PortalService::kNotAllowed, "只有学校管理员可以更换门户主页"},
      {kParent, {kPicture}, PortalService::kNotAllowed, "只有学校管理员可以更换门户主页"},
      {kNobody, {kPicture}, PortalService::kNotAllowed, "只有学校管理员可以更换门户主页"},
      {kStaff, {}, PortalService::kBadPicture, "请选择图片"},
      {kStaff, {"http://images.localhost:8082/"}, PortalService::kBadPicture, "图片地址不正确"},  // the bucket, no picture
      {kStaff, {"http://images.localhost:8082.example.com/x"}, PortalService::kBadPicture, "图片地址不正确"},
      {kStaff, {"http://avatars.localhost:8082/a"}, PortalService::kBadPicture, "图片地址不正确"},
      {kStaff, {"ftp://images.localhost:8082/x"}, PortalService::kBadPicture, "图片地址不正确"},
      {kStaff, {"javascript:alert(1)//http://images.localhost:8082/x"}, PortalService::kBadPicture, "图片地址不正确"},
      {kStaff, {kPicture, "http://elsewhere.example.com/x.jpg"}, PortalService::kBadPicture, "图片地址不正确"},
  };
  for (const auto& c : cases) {
    // Labels a failure with the last address, which in the mixed list is the foreign one.
    SCOPED_TRACE(c.urls.empty() ? std::string("(none)") : c.urls.back());
    auto reply = post(c.userId, c.urls);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->code, c.code);
    EXPECT_EQ(reply->message, c.message);
    // Checked after each row, so a refusal that changed something is reported under its own trace.
    EXPECT_EQ(service_.pictures(10), std::vector<std::string>{kPicture});
  }
}

TEST(PortalServiceBucketTest, PicturesLiveUnderTheBucketHostOfTheEndpoint) {
  // The http base comes first; the comparison covers the order as well.
  const std::vector<std::string> bases = {"http://images.localhost:8082/", "https://images.localhost:8082/"};
  EXPECT_EQ(PortalService::bucketBases("http://localhost:8082", "images"), bases);
  // An endpoint without a scheme and with extra slashes at its end gives the same bases as the
  // full one.
  EXPECT_EQ(PortalService::bucketBases("localhost:8082//", "images"), bases);
  EXPECT_TRUE(PortalService::bucketBases("http://localhost:8082", "").empty()) << "no bucket: nothing is ours";
  // A scheme with no host after it yields no base, so no address could match.
  EXPECT_TRUE(PortalService::bucketBases("http://", "images").empty());
}

}  // namespace
}  // namespace qkl::devserver
