#ifndef QKL_TOOLS_DEVSERVER_PROFILE_PORTALSERVICE_H_
#define QKL_TOOLS_DEVSERVER_PROFILE_PORTALSERVICE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/MessageServer.h"

class QKLUserInfo;

namespace qkl::devserver {

// The school portal's pictures: PostSchoolBackgroundImgReq from school staff replaces their
// school's pictures, and GetBannerListReq of position 1 then answers them as the school's
// banners (other positions, and schools without pictures, are left to the next service).
//
// What it checks as a real service would: only school staff (role 3) post, and only addresses of
// the object storage's image bucket, so a post cannot point the school's banners anywhere else.
// Thread-safe.
class PortalService {
 public:
  static constexpr int32_t kNotAllowed = 3201;
  static constexpr int32_t kBadPicture = 3202;

  // `userInfo` gives the signed-in user's record; `pictureBases` are the address prefixes a
  // picture may have ("http://images.localhost:8082/").
  PortalService(std::function<std::shared_ptr<QKLUserInfo>(int64_t userId)> userInfo,
                std::vector<std::string> pictureBases);

  MessageServer::Service asService();
  // The prefixes of the image bucket of an object storage at `endpoint` ("http://host:port").
  static std::vector<std::string> bucketBases(const std::string& endpoint, const std::string& bucket);

  // The school's pictures as last posted.
  std::vector<std::string> pictures(int64_t schoolId) const;

 private:
  std::optional<MessageServer::ServiceReply> handle(const std::string& name, const std::string& body, int64_t userId);

  const std::function<std::shared_ptr<QKLUserInfo>(int64_t)> userInfo_;
  const std::vector<std::string> pictureBases_;
  mutable std::mutex mutex_;
  std::map<int64_t, std::vector<std::string>> pictures_;  // guarded by mutex_: by school id
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_PROFILE_PORTALSERVICE_H_
