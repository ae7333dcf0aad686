#ifndef QKL_NOTICES_QKLSYSTEMNOTICEMANAGER_H_
#define QKL_NOTICES_QKLSYSTEMNOTICEMANAGER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "protocol/common/ProtocolStruct.h"

class KeyValueStore;

// The service-wide system notice, shown once per phone in an alert. The ids already shown are
// kept in the common store, which every user of the phone shares, each under its id in decimal
// with the same text as value; they survive restarts and sign-outs.
// Main thread only: replies are handed to it by the sender.
class QKLSystemNoticeManager : public std::enable_shared_from_this<QKLSystemNoticeManager> {
 public:
  using Sender = std::function<qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>>(std::shared_ptr<qkl::ProtocolStruct>)>;
  struct Environment {
    Sender send;
    // The common store; nullptr when none is open.
    std::function<std::shared_ptr<KeyValueStore>()> commonStore;
    // Whether someone is signed in: the service answers nobody else (and would ask him to sign in).
    std::function<bool()> signedIn;
    // Shows an alert with one button that does nothing more.
    std::function<void(const std::optional<std::string>& title, const std::optional<std::string>& message,
                       const std::string& button)>
        alert;
  };

  // The running client core's manager; nullptr when no core is running.
  static std::shared_ptr<QKLSystemNoticeManager> sharedManager();
  static void setSharedManager(std::shared_ptr<QKLSystemNoticeManager> manager);

  static std::shared_ptr<QKLSystemNoticeManager> create(Environment environment);

  // Asks for the system notice (nothing while signed out) and shows it when this phone has not
  // shown it yet. A failed request is ignored.
  void getSystemNotice();
  // Lets an alert be shown later (the app installs its alert once its window exists).
  void setAlert(decltype(Environment::alert) alert) { environment_.alert = std::move(alert); }

 private:
  explicit QKLSystemNoticeManager(Environment environment) : environment_(std::move(environment)) {}

  Environment environment_;
  qkl::ScopedDisposable requests_;
};

#endif  // QKL_NOTICES_QKLSYSTEMNOTICEMANAGER_H_
