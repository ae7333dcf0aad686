#ifndef QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGAUDIOCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGAUDIOCELL_H_

#include <memory>

#include "foundation/Disposable.h"
#include "homework/QKLRefreshUIProtocol.h"
#include "ui/TableViewCell.h"

namespace qkl {

class AnimatedImageView;
class AudioManager;
class AudioPlayer;
class Button;
class Label;

// The tutor's voice comment on a reviewed homework: a button that plays or stops it and waves
// that move while it plays. The waves follow the player's state; the cell watches only its
// current player, so a reused or refilled row never answers for a voice it no longer shows.
// Main thread only.
class QKLHomeworkCheckingAudioCell : public TableViewCell, public QKLRefreshUIProtocol {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLHomeworkCheckingAudioCell";
  explicit QKLHomeworkCheckingAudioCell(std::shared_ptr<AudioManager> audio);
  ~QKLHomeworkCheckingAudioCell() override;

  // A QKLHomeworkCheckingAudioModel. Only a web address gets a player.
  void refreshUIWithModel(const std::any& model) override;
  // Stops the voice while it plays, else plays it; nothing without a player.
  void playAction();
  void prepareForReuse() override;

  Button* backButton() const { return backButton_; }
  AnimatedImageView* waveImageView() const { return waveImageView_; }
  Label* secondLabel() const { return secondLabel_; }
  const std::shared_ptr<AudioPlayer>& player() const { return player_; }

 protected:
  void layoutSubviews() override;

 private:
  void dropPlayer();

  const std::shared_ptr<AudioManager> audio_;
  Button* backButton_;
  AnimatedImageView* waveImageView_;
  Label* secondLabel_;
  std::shared_ptr<AudioPlayer> player_;
  Disposable playStateObservation_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHOMEWORKCHECKINGAUDIOCELL_H_
