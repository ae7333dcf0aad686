#ifndef QKL_SHELL_SCREENS_PINGCONTROLLER_H_
#define QKL_SHELL_SCREENS_PINGCONTROLLER_H_

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/PingSocket.h"
#include "shell/QKLPinger.h"
#include "ui/BarButtonItem.h"
#include "ui/ViewController.h"

class QPlainTextEdit;

namespace qkl {

// The server ping screen: pings the service's server on a thread of its own and shows one line
// per reply and the run's statistics; after a run the stop button mails the log.
// Main thread only (the ping thread's log lines are moved there).
class PingController : public ViewController {
 public:
  // Hands the mail composer the subject, the recipient and the body; false when this device
  // cannot send mail. None: no mail composer.
  using MailComposer = std::function<bool(const std::string& subject, const std::string& recipient,
                                          const std::string& body)>;

  struct Config {
    std::shared_ptr<PingSocket> socket;  // REQUIRES: not null
    std::string host;                    // the target host name or address
    std::string mailRecipient;
    std::string appName;
    MailComposer mailComposer;
    QKLPinger::Now now;                  // none: the system clock
    QKLPinger::Sleep sleep;              // none: a real sleep
  };

  explicit PingController(Config config);
  ~PingController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void start();
  void stopPing();
  void sendEMail();
  // The mail composer's result: 0 cancelled, 1 saved, 2 sent, 3 failed.
  void mailComposeResult(int result);
  void log(const std::string& text);

  std::string logText() const;
  const std::shared_ptr<BarButtonItem>& startButton() const { return startButton_; }
  const std::shared_ptr<BarButtonItem>& stopButton() const { return stopButton_; }
  QKLPinger& pinger() { return *pinger_; }

 private:
  void refreshButtons();
  void endThread();

  Config config_;
  std::shared_ptr<QKLPinger> pinger_;
  QPlainTextEdit* resultsTextView_ = nullptr;
  std::shared_ptr<BarButtonItem> startButton_;
  std::shared_ptr<BarButtonItem> stopButton_;
  std::thread pingThread_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_PINGCONTROLLER_H_
