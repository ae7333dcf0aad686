#include "ui/QtAudioOutput.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>
#include <system_error>

#include "foundation/Log.h"

namespace qkl {
namespace {

Error outputError(int64_t code, std::string reason) {
  return Error{kAudioOutputErrorDomain, code, std::move(reason), {}};
}

// One opened file. Qt may emit its signals from inside play() or stop(); the delegate hears of
// them on a later turn of the event loop, and never after stop() or destruction.
class QtAudioPlayback final : public AudioPlayback {
 public:
  QtAudioPlayback(const std::filesystem::path& path, const QAudioDevice& device,
                  std::chrono::milliseconds startTimeout)
      : startTimeout_(startTimeout) {
    context_ = std::make_unique<QObject>();
    output_ = new QAudioOutput(device, context_.get());
    player_ = new QMediaPlayer(context_.get());
    player_->setAudioOutput(output_);
    watchdog_ = new QTimer(context_.get());
    watchdog_->setSingleShot(true);
    QObject::connect(watchdog_, &QTimer::timeout, context_.get(),
                     [this] { fail(outputError(kAudioOutputErrorNoDevice, "audio device did not play the voice")); });
    QObject::connect(player_, &QMediaPlayer::mediaStatusChanged, context_.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                       if (status == QMediaPlayer::EndOfMedia) finish();
                       if (status == QMediaPlayer::InvalidMedia)
                         fail(outputError(kAudioOutputErrorCannotOpen, "voice file cannot be decoded"));
                     });
    QObject::connect(player_, &QMediaPlayer::errorOccurred, context_.get(),
                     [this](QMediaPlayer::Error, const QString& text) {
                       fail(outputError(kAudioOutputErrorCannotOpen, text.toStdString()));
                     });
    QObject::connect(player_, &QMediaPlayer::playbackStateChanged, context_.get(),
                     [this](QMediaPlayer::PlaybackState) { armDeadline(); });
    QObject::connect(player_, &QMediaPlayer::durationChanged, context_.get(), [this](qint64) { armDeadline(); });
    player_->setSource(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  }

  ~QtAudioPlayback() override { stop(); }

  void setDelegate(AudioPlaybackDelegate* delegate) override { delegate_ = delegate; }
  void setVolume(float volume) override { output_->setVolume(volume); }

  std::optional<Error> play() override {
    if (failure_) return failure_;
    if (ended_) return outputError(kAudioOutputErrorCannotOpen, "voice playback has ended");
    watchdog_->start(startTimeout_);
    player_->play();
    return std::nullopt;
  }

  void stop() override {
    if (ended_) return;
    ended_ = true;
    delegate_ = nullptr;
    watchdog_->stop();
    player_->stop();
  }

 private:
  // Once the device plays, the voice must end within its length and a margin (a length not known
  // yet allows the longest voice); until it plays, within the start time-out.
  void armDeadline() {
    if (ended_ || player_->playbackState() != QMediaPlayer::PlayingState) return;
    const qint64 length = player_->duration();
    watchdog_->start((length > 0 ? std::chrono::milliseconds(length) : kLongestVoice) + startTimeout_);
  }

  static constexpr std::chrono::milliseconds kLongestVoice = std::chrono::minutes(10);

  void finish() {
    if (ended_) return;
    ended_ = true;
    watchdog_->stop();
    deliver([](AudioPlaybackDelegate& d) { d.audioPlaybackDidFinish(true); });
  }

  void fail(Error error) {
    if (ended_) return;
    ended_ = true;
    failure_ = error;
    watchdog_->stop();
    QKL_LOG_ERROR("voice playback failed: {}", error.reason);
    player_->stop();
    deliver([error](AudioPlaybackDelegate& d) { d.audioPlaybackDecodeErrorDidOccur(error); });
  }

  // The delegate may destroy this playback from inside the call, so the posted call holds only
  // a weak token of it.
  void deliver(std::function<void(AudioPlaybackDelegate&)> call) {
    std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive, call = std::move(call)] {
      // stop() clears the delegate: a stopped playback reports nothing.
      if (alive.expired()) return;
      if (AudioPlaybackDelegate* delegate = delegate_) call(*delegate);
    });
  }

  const std::chrono::milliseconds startTimeout_;
  std::unique_ptr<QObject> context_;  // owns the Qt objects; pending deliveries die with it
  QAudioOutput* output_ = nullptr;
  QMediaPlayer* player_ = nullptr;
  QTimer* watchdog_ = nullptr;
  AudioPlaybackDelegate* delegate_ = nullptr;
  bool ended_ = false;
  std::optional<Error> failure_;
  const std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

QtAudioOutput::QtAudioOutput(std::chrono::milliseconds startTimeout) : startTimeout_(startTimeout) {}

std::unique_ptr<AudioPlayback> QtAudioOutput::openFile(const std::filesystem::path& path, Error* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = outputError(kAudioOutputErrorCannotOpen, "no voice file at " + path.string());
    return nullptr;
  }
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() && !opensWithoutDevice_) {
    if (error) *error = outputError(kAudioOutputErrorNoDevice, "no audio output device");
    return nullptr;
  }
  return std::make_unique<QtAudioPlayback>(path, device, startTimeout_);
}

}  // namespace qkl
