#ifndef QKL_TOOLS_DEVSERVER_SHELL_SPLASHSERVICE_H_
#define QKL_TOOLS_DEVSERVER_SHELL_SPLASHSERVICE_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MessageServer.h"
#include "protocol/zx/ZxTypes.h"

namespace qkl::devserver {

// The splash-screen list of the development server ("GetSplashScreenListReq"), answered to
// signed-in users only; mounted on the message server. A test peer, never a production service.
// Thread-safe.
class SplashService {
 public:
  // The demo list: one skippable splash of 5 seconds, shown on every start until 2100, whose
  // picture is `imageUrl` and whose tap opens a news article.
  static std::vector<std::shared_ptr<ZXSplashInfo>> demoList(const std::string& imageUrl);

  explicit SplashService(std::vector<std::shared_ptr<ZXSplashInfo>> list = {});

  void setList(std::vector<std::shared_ptr<ZXSplashInfo>> list);
  MessageServer::Service asService();

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<ZXSplashInfo>> list_;  // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_SHELL_SPLASHSERVICE_H_
