#ifndef QKL_CHANNELS_QKLCHANNELCENTER_H_
#define QKL_CHANNELS_QKLCHANNELCENTER_H_

#include <memory>

#include "foundation/Channel.h"
#include "foundation/Subject.h"

class QKLHomework;
class QKLUnifiedNotice;
class ZQHomework;
namespace qkl {
class ProtocolStruct;
}

// The meeting point through which a screen that has just published something announces it to
// the lists that show such items, without either knowing the other. Holds only the channels.
//
// Producers send the new item on the leading terminal once the server accepted it. A listener,
// when created, first sends nullptr on the leading terminal (so that the following terminal holds
// no earlier item), then follows the following terminal ignoring nullptr: it receives only items
// published after it was created. Subject listeners likewise ignore nullptr.
//
// Producers and listeners work on the main thread; the channels themselves are thread-safe.
class QKLChannelCenter {
 public:
  QKLChannelCenter() = default;
  QKLChannelCenter(const QKLChannelCenter&) = delete;
  QKLChannelCenter& operator=(const QKLChannelCenter&) = delete;

  // The running client core's center. REQUIRES: a core is running.
  static QKLChannelCenter& sharedInstance();

  // A homework just published.
  const qkl::Channel<std::shared_ptr<QKLHomework>>& postHomeworkChannel() const { return postHomeworkChannel_; }
  // A class notice (type 1) or school notice (type 2) just posted.
  const qkl::Channel<std::shared_ptr<QKLUnifiedNotice>>& postNoticeChannel() const { return postNoticeChannel_; }
  // Kept for listeners that may come; nothing sends on it.
  const qkl::Channel<std::shared_ptr<qkl::ProtocolStruct>>& recordBehaviourChannel() const {
    return recordBehaviourChannel_;
  }
  // A homework just submitted for review.
  const qkl::Subject<std::shared_ptr<ZQHomework>>& postHomeworkCheckingSubject() const {
    return postHomeworkCheckingSubject_;
  }

 private:
  // Constant after construction.
  const qkl::Channel<std::shared_ptr<QKLHomework>> postHomeworkChannel_;
  const qkl::Channel<std::shared_ptr<QKLUnifiedNotice>> postNoticeChannel_;
  const qkl::Channel<std::shared_ptr<qkl::ProtocolStruct>> recordBehaviourChannel_;
  const qkl::Subject<std::shared_ptr<ZQHomework>> postHomeworkCheckingSubject_;
};

#endif  // QKL_CHANNELS_QKLCHANNELCENTER_H_
