/*
 * Ties one audio player to one table row. Refilling the row drops the old player and, for an
 * accepted address, makes a new one and subscribes to its play state. Taps only start or stop the
 * player; the waves move in answer to the state it reports.
 */
#include "homework/screens/QKLHomeworkCheckingAudioCell.h"

#include "common/screens/UIColorHexColors.h"
#include "homework/ReviewRowModels.h"
#include "homework/screens/AnimatedImageView.h"
#include "media/AudioPlayer.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLHomeworkCheckingAudioCell::QKLHomeworkCheckingAudioCell(std::shared_ptr<AudioManager> audio)
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier),
      audio_(std::move(audio)),
      backButton_(new Button(contentView())),
      waveImageView_(new AnimatedImageView(backButton_)),
      secondLabel_(new Label(backButton_)) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  backButton_->setBackgroundColor(colorWithRGB(0x39b54a));
  backButton_->setCornerRadius(18);
  backButton_->setAccessibleName("老师语音点评");
  backButton_->setTapAction([this] { playAction(); });
  // The waves and the label lie on top of the button, so they let mouse events through for the tap
  // to reach it.
  waveImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  secondLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  waveImageView_->setImage(Image::named("icon_audio_wave2"));
  waveImageView_->setAnimationImages(
      {Image::named("icon_audio_wave0"), Image::named("icon_audio_wave1"), Image::named("icon_audio_wave2")});
  waveImageView_->setAnimationDuration(1.0);
  // The reply carries no length of the comment: the label says what the button plays.
  secondLabel_->setText(std::string("语音点评"));
  secondLabel_->setTextColor(Qt::white);
  secondLabel_->setTextFont(systemFont(13));
}

// The subscription's handler captures this cell, and player() lets others share the player, so the
// subscription must end with the cell.
QKLHomeworkCheckingAudioCell::~QKLHomeworkCheckingAudioCell() { playStateObservation_.dispose(); }

// Ends the subscription before letting go of the player, so nothing the player reports while it
// goes away reaches this row.
void QKLHomeworkCheckingAudioCell::dropPlayer() {
  playStateObservation_.dispose();
  playStateObservation_ = Disposable();
  player_.reset();
}

void QKLHomeworkCheckingAudioCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  waveImageView_->stopAnimating();
  dropPlayer();
}

void QKLHomeworkCheckingAudioCell::refreshUIWithModel(const std::any& model) {
  const auto* audio = std::any_cast<QKLHomeworkCheckingAudioModel>(&model);
  if (!audio || !audio->audioURL) return;
  dropPlayer();
  // With the subscription gone, no state change would stop waves still moving for the previous
  // voice.
  waveImageView_->stopAnimating();
  // Checked after the drop, so a refused address leaves the row without a player and playAction
  // does nothing.
  if (!isReviewVoiceURL(*audio->audioURL) || !audio_) return;
  player_ = std::make_shared<AudioPlayer>(audio_);
  player_->setUrl(*audio->audioURL);
  playStateObservation_ = player_->playState().values().subscribeNext([this](const int64_t& state) {
    if (state == AudioPlayer::kPlaying) {
      waveImageView_->startAnimating();
    } else {
      waveImageView_->stopAnimating();
    }
  });
}

void QKLHomeworkCheckingAudioCell::playAction() {
  if (!player_) return;
  // Reads the player's present state instead of a flag of its own, so a voice that ended by itself
  // is played again by the next tap.
  if (player_->playState().value() == AudioPlayer::kPlaying) {
    player_->stop();
  } else {
    player_->play();
  }
}

void QKLHomeworkCheckingAudioCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  backButton_->setGeometry(15, 10, 150, 36);
  waveImageView_->setGeometry(12, 8, 20, 20);
  secondLabel_->setGeometry(40, 0, 100, 36);
}

}  // namespace qkl
