#include "shell/screens/PingController.h"

#include <unistd.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "foundation/MainQueue.h"
#include "ui/AlertController.h"
#include "ui/NavigationItem.h"

namespace qkl {

PingController::PingController(Config config) : config_(std::move(config)) {
  std::weak_ptr<bool> alive = alive_;
  auto logLine = [this, alive](const std::string& text) {
    runOnMainThread([this, alive, text] {
      if (!alive.expired()) log(text);
    });
  };
  pinger_ = std::make_shared<QKLPinger>(config_.socket, static_cast<uint16_t>(::getpid() & 0xffff), logLine,
                                        config_.now, config_.sleep);
}

PingController::~PingController() {
  alive_.reset();
  endThread();
  // The thread finishes its send, wait and sleep on its own; it holds the pinger, not the screen.
  if (pingThread_.joinable()) pingThread_.detach();
}

void PingController::endThread() {
  // The thread is kept: the next run waits for it to end before it reads the socket.
  pinger_->requestStop();
}

void PingController::loadView() {
  auto* root = new QWidget();
  root->setStyleSheet("background: white;");
  resultsTextView_ = new QPlainTextEdit(root);
  resultsTextView_->setReadOnly(true);
  resultsTextView_->setFrameStyle(0);
  resultsTextView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  resultsTextView_->setStyleSheet("font-size: 12px; color: #333333;");
  setView(root);
}

void PingController::viewDidLoad() {
  setTitle("Ping");
  navigationItem()->setTitle("Ping");
  if (!pinger_->load(config_.host)) return;
  std::weak_ptr<bool> alive = alive_;
  startButton_ = BarButtonItem::withTitle("运行", [this, alive] {
    if (!alive.expired()) start();
  });
  stopButton_ = BarButtonItem::withTitle("停止", [this, alive] {
    if (!alive.expired()) stopPing();
  });
  refreshButtons();
}

void PingController::viewDidLayoutSubviews() {
  resultsTextView_->setGeometry(0, 0, view()->width(), std::max(0, view()->height() - 64));
}

void PingController::refreshButtons() {
  if (!startButton_ || !stopButton_) return;
  navigationItem()->setRightBarButtonItems({stopButton_, startButton_});
}

void PingController::start() {
  if (!stopButton_ || !startButton_) return;
  endThread();
  stopButton_->title = "停止";
  stopButton_->enabled = true;
  startButton_->enabled = false;
  refreshButtons();
  resultsTextView_->setPlainText(QString());
  // The earlier run's thread may still wait for a reply (up to the socket's timeout): two threads
  // reading one socket would take each other's replies. The new run is made current here, so a
  // stop from now on holds for it, and its thread first waits for the earlier one, off the main
  // thread.
  const uint64_t run = pinger_->beginRun();
  auto running = pinger_;
  pingThread_ = std::thread([running, run, earlier = std::move(pingThread_)]() mutable {
    if (earlier.joinable()) earlier.join();
    running->ping(run);
  });
}

void PingController::stopPing() {
  if (!stopButton_ || !startButton_) return;
  if (stopButton_->title == "停止") {
    startButton_->enabled = true;
    pinger_->requestStop();
    stopButton_->title = "发邮件";
    refreshButtons();
    log(pinger_->statisticsText());
    endThread();
  } else {
    sendEMail();
  }
}

void PingController::sendEMail() {
  if (!config_.mailComposer) return;
  config_.mailComposer(config_.appName + "Ping结果", config_.mailRecipient, logText());
}

void PingController::mailComposeResult(int result) {
  static const char* kTexts[] = {"邮件发送取消", "邮件保存成功", "邮件发送成功", "邮件发送失败"};
  if (result < 0 || result > 3) return;
  auto alert = AlertController::alertController("", kTexts[result], AlertControllerStyle::kAlert);
  alert->addAction({"确定", AlertActionStyle::kDefault, {}});
  presentViewController(alert, true);
}

void PingController::viewDidDisappear(bool animated) {
  if (pingThread_.joinable() && !pinger_->stopRequested()) {
    pinger_->requestStop();
    log(pinger_->statisticsText());
  }
  endThread();
}

void PingController::log(const std::string& text) {
  if (!resultsTextView_) return;
  resultsTextView_->moveCursor(QTextCursor::End);
  resultsTextView_->insertPlainText(QString::fromStdString(text));
  resultsTextView_->ensureCursorVisible();
}

std::string PingController::logText() const {
  return resultsTextView_ ? resultsTextView_->toPlainText().toStdString() : std::string();
}

}  // namespace qkl
