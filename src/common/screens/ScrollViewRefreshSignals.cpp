/*
 * Wraps a scroll view's attachments as signals whose handler is installed on subscription, not
 * when the signal is made. The pull-to-refresh titles, in contrast, are set as soon as its
 * function is called.
 */
#include "common/screens/ScrollViewRefreshSignals.h"

#include <QPointer>

#include "common/screens/ScrollAttachment.h"
#include "ui/ScrollView.h"

namespace qkl {
namespace {

Signal<std::optional<std::string>> attachmentSignal(ScrollView* scrollView, ScrollAttachment::Kind kind, std::string value) {
  // A subscription made after the scroll view is gone still gets its first none, and nothing after
  // it.
  QPointer<ScrollView> weak(scrollView);
  return Signal<std::optional<std::string>>::create([weak, kind, value](const Subscriber<std::optional<std::string>>& subscriber) {
    subscriber.sendNext(std::nullopt);
    if (weak) {
      ScrollAttachment::of(weak, kind)->setActionHandler([subscriber, value] { subscriber.sendNext(value); });
    }
    // The handler is not taken off here: it holds the subscriber until another handler replaces it
    // or the attachment goes.
    return Disposable();
  });
}

}  // namespace

Signal<std::optional<std::string>> triggerInfiniteScrollingSignal(ScrollView* scrollView) {
  return attachmentSignal(scrollView, ScrollAttachment::Kind::kInfiniteScrolling, "InfiniteScrolling");
}

Signal<std::optional<std::string>> triggerPullToRefreshSignal(ScrollView* scrollView) {
  ScrollAttachment* attachment = ScrollAttachment::of(scrollView, ScrollAttachment::Kind::kPullToRefresh);
  attachment->setTitle(QStringLiteral("下拉刷新"), ScrollAttachment::State::kTriggered);
  attachment->setTitle(QStringLiteral("加载中..."), ScrollAttachment::State::kLoading);
  attachment->setTitle(QStringLiteral("刷新完成"), ScrollAttachment::State::kStopped);
  return attachmentSignal(scrollView, ScrollAttachment::Kind::kPullToRefresh, "PullToRefresh");
}

}  // namespace qkl
