#ifndef QKL_NEWS_NEWSSERVICES_H_
#define QKL_NEWS_NEWSSERVICES_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Signal.h"

class QKLStorageManager;
class QKLUserInfo;

namespace qkl {

class ProtocolStruct;
class QKLNewsManager;

// What the news view models use, handed to each when it is made. The app fills it from the
// running core; the tour and tests fill what they need. A missing service leaves its action
// without effect (a missing sender fails every request), never a crash.
// Main thread only.
struct NewsServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  // Sends one request to the message server; replies arrive on the main thread.
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> sender;
  // The signed-in user; none or nullptr: nobody.
  std::function<std::shared_ptr<QKLUserInfo>()> loginUser;
  std::shared_ptr<QKLNewsManager> hub;
  // The view-model cache's stores; none: nothing is cached.
  QKLStorageManager* storage = nullptr;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;
  // Opens an in-app link or a web address.
  std::function<void(const std::string& url)> openURL;
  // The status overlay: a success mark with `text`, or the error mark.
  std::function<void(bool success, const std::string& text)> status;
  // An alert without title: `message` and its buttons in order; `chosen` gets the index of the
  // button tapped. None: every alert ends as if the first button was tapped.
  std::function<void(const std::string& message, const std::vector<std::string>& buttons,
                     std::function<void(size_t chosen)> chosen)>
      alert;

  std::shared_ptr<QKLUserInfo> me() const { return loginUser ? loginUser() : nullptr; }
  int32_t role() const;
  ResponseSignal send(std::shared_ptr<ProtocolStruct> request) const;
  void record(const std::string& eventId, const std::map<std::string, std::string>& attributes = {}) const {
    if (statistic) statistic(eventId, attributes);
  }
  void showAlert(const std::string& message, const std::vector<std::string>& buttons,
                 std::function<void(size_t)> chosen) const {
    if (alert) {
      alert(message, buttons, std::move(chosen));
    } else if (chosen) {
      chosen(0);
    }
  }
  void showStatus(bool success, const std::string& text) const {
    if (status) status(success, text);
  }
};

// The role of a visitor's account, who reads but neither comments nor collects.
inline constexpr int32_t kNewsVisitorRole = 7;

// The action types of the news action request that collect and uncollect an article.
inline constexpr int16_t kNewsCollectAction = 4;
inline constexpr int16_t kNewsUncollectAction = 5;

// What a news request fails with when its reply is not the one asked for.
Error badNewsReply();

}  // namespace qkl

#endif  // QKL_NEWS_NEWSSERVICES_H_
