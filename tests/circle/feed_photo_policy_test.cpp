/*
 * Runs a table of URLs through feedPhotoUrlAllowed, which decides whether a feed photo may be
 * loaded. Web URLs pass for public hosts or for configured host entries, file URLs only for the
 * user's own photos inside the staging folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/FeedPhotoPolicy.h"

namespace {

TEST(FeedPhotoPolicyTest, LoadsPublicWebPhotosAndInternalOnesOnlyFromConfiguredHosts) {
  // The port is part of an entry: localhost:8082 passes while localhost:9000 does not.
  const std::vector<std::string> trusted = {"images.localhost:8082", "localhost:8082"};
  const std::filesystem::path staging = "/data/UploadImages";
  struct Case {
    const char* url;
    bool own;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"http://img.school.cn/a.jpg", false, true},
      {"HTTPS://img.school.cn/a.jpg", false, true},
      {"http://images.localhost:8082/a.jpg", false, true},
      {"http://localhost:8082/b/a.jpg", false, true},
      {"http://localhost:9000/admin", false, false},
      {"http://127.0.0.1/x", false, false},
      {"http://10.1.2.3/x", false, false},
      {"http://192.168.0.1/x", false, false},
      {"http://172.20.0.1/x", false, false},
      {"http://169.254.169.254/latest/meta-data", false, false},
      {"http://[::1]:8082/x", false, false},
      {"http://127.1/x", false, false},
      {"http://img.school.cn@127.0.0.1/x", false, false},
      {"ftp://img.school.cn/a.jpg", false, false},
      {"file:///data/UploadImages/a.jpg", true, true},
      {"file:///data/UploadImages/a.jpg", false, false},
      {"file:///data/UploadImages/../secret.jpg", true, false},
      {"file:///data/UploadImages%2F..%2Fsecret.jpg", true, false},
      {"file:///etc/passwd", true, false},
      {"file:///data/UploadImages", true, false},
      {"", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qkl::feedPhotoUrlAllowed(c.url, trusted, staging, c.own), c.allowed) << c.url << (c.own ? " (own)" : "");
  }
}

}  // namespace
