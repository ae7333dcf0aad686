/*
 * Fixes the rules of signals: when work starts, how values pass through operators, and how a
 * subscription ends. Work starts at subscription and hands events to a Subscriber, and operators
 * pass them on to the observer. A subscription ends at most once, by completion or error, and a
 * disposed one hears nothing more. Most tests drive a producer by hand, through PendingWork or a
 * Subject, and compare what a Recorder received. The later tests add queues and threads, where
 * events wait in the virtual main queue until the test runs it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/MainQueue.h"
#include "foundation/SerialQueue.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "foundation/VirtualMainQueue.h"

namespace qkl {
namespace {

// Records everything one subscription receives.
template <typename T>
struct Recorder {
  std::vector<T> values;
  std::vector<Error> errors;
  int completions = 0;

  Observer<T> observer() {
    // The callbacks hold a plain pointer to this recorder, so it must neither move nor die while
    // something can still send to it.
    return Observer<T>{[this](const T& value) { values.push_back(value); },
                       [this](const Error& error) { errors.push_back(error); }, [this] { ++completions; }};
  }
  // Counts completions and errors together, so a correct subscription gives 0 or 1.
  int ends() const { return completions + static_cast<int>(errors.size()); }
};

Error failure(int code) { return Error{kAppErrorDomain, code, "failed", {}}; }

// A cold signal whose work stays pending until the test finishes it, recording its cleanups.
struct PendingWork {
  // Copies of the subscribers kept here are what holds a pending subscription open. Clearing the
  // list stands for a producer that lets go without finishing.
  std::vector<Subscriber<int>> subscribers;
  int cleanups = 0;

  Signal<int> signal() {
    return Signal<int>::create([this](const Subscriber<int>& subscriber) {
      subscribers.push_back(subscriber);
      // Runs when the subscription ends or is disposed, so the counter shows how often the work
      // was cancelled or cleaned up.
      return Disposable([this] { ++cleanups; });
    });
  }
};

TEST(SignalTest, DisposingCancelsTheWorkOnceAndSilencesTheSubscription) {
  PendingWork work;
  Recorder<int> recorder;
  Disposable subscription = work.signal().map([](int v) { return v * 2; }).subscribe(recorder.observer());
  ASSERT_EQ(work.subscribers.size(), 1u);
  work.subscribers[0].sendNext(1);

  subscription.dispose();
  // Disposing twice must not clean up twice.
  subscription.dispose();
  EXPECT_EQ(work.cleanups, 1);
  EXPECT_TRUE(work.subscribers[0].isDisposed());
  // A producer may not notice the disposal in time, so late events must be accepted and ignored.
  // The recorder keeps just the 2 made from 1 * 2.
  work.subscribers[0].sendNext(2);
  work.subscribers[0].sendCompleted();
  EXPECT_EQ(recorder.values, std::vector<int>{2});
  EXPECT_EQ(recorder.ends(), 0);
}

TEST(SignalTest, DroppedSubscriptionFailsAsLostAndCancelsItsWork) {
  PendingWork work;
  Recorder<int> recorder;
  // The returned handle is thrown away, yet the subscription lives on: 1 still arrives, as 1 + 1 =
  // 2, because the producer holds its subscriber.
  work.signal().map([](int v) { return v + 1; }).filter([](int) { return true; }).subscribe(recorder.observer());
  work.subscribers[0].sendNext(1);
  EXPECT_EQ(work.cleanups, 0);
  work.subscribers.clear();  // the producer lets go of its subscriber
  // Letting go of the last subscriber ends the chain: the work is cleaned up once and the observer
  // gets the lost error, so it is not left waiting for ever.
  EXPECT_EQ(work.cleanups, 1);
  EXPECT_EQ(recorder.values, std::vector<int>{2});
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0], lostError());
  EXPECT_EQ(recorder.completions, 0);
}

TEST(SignalTest, OnlyAnUnendedSubscriptionIsLost) {
  // Ended, disposed or never meant to end: letting go afterwards tells the observer nothing more.
  for (int way = 0; way < 4; ++way) {
    // The ways are 0 completed, 1 failed, 2 disposed and 3 a signal that never ends. In way 3 the
    // work is not subscribed to, so clearing its list does nothing.
    PendingWork work;
    Recorder<int> recorder;
    Disposable subscription =
        (way == 3 ? Signal<int>::never().map([](int v) { return v; }) : work.signal()).subscribe(recorder.observer());
    if (way == 0) work.subscribers[0].sendCompleted();
    if (way == 1) work.subscribers[0].sendError(failure(7));
    if (way == 2) subscription.dispose();
    work.subscribers.clear();
    // Only ways 0 and 1 send an end, so they count 1. Disposal and a never-ending signal count 0.
    EXPECT_EQ(recorder.ends(), way < 2 ? 1 : 0) << way;
    for (const Error& error : recorder.errors) EXPECT_NE(error, lostError()) << way;
    subscription.dispose();
  }
}

TEST(SignalTest, EveryWayOfEndingEndsExactlyOnce) {
  struct Case {
    const char* name;
    std::function<void(const Subscriber<int>&)> produce;
    std::vector<int> values;
    int completions;
    size_t errors;
  };
  // In each case the first end wins, and whatever is sent after it is ignored.
  const std::vector<Case> cases = {
      {"complete then error", [](auto& s) { s.sendNext(1); s.sendCompleted(); s.sendError(failure(1)); }, {1}, 1, 0},
      {"error then complete", [](auto& s) { s.sendError(failure(1)); s.sendCompleted(); }, {}, 0, 1},
      {"two errors", [](auto& s) { s.sendError(failure(1)); s.sendError(failure(2)); }, {}, 0, 1},
      {"value after end", [](auto& s) { s.sendCompleted(); s.sendNext(5); }, {}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int cleanups = 0;
    Recorder<int> recorder;
    Signal<int>::create([&](const Subscriber<int>& s) {
      // The events are sent while the signal is still being subscribed to, so the subscription has
      // ended before the cleanup below is even returned.
      c.produce(s);
      return Disposable([&] { ++cleanups; });
    }).subscribe(recorder.observer());
    EXPECT_EQ(recorder.values, c.values);
    EXPECT_EQ(recorder.completions, c.completions);
    EXPECT_EQ(recorder.errors.size(), c.errors);
    EXPECT_EQ(cleanups, 1);  // returned after the end: disposed at once
  }
}

TEST(SignalTest, FactoriesAndSimpleOperators) {
  // Reads the recorder right after subscribing, which works because the signals passed in deliver
  // their events during the subscribe call.
  auto collect = [](Signal<int> signal) {
    Recorder<int> recorder;
    signal.subscribe(recorder.observer());
    return std::make_tuple(recorder.values, recorder.completions, recorder.errors.size());
  };
  // One signal serves many checks below: each subscription starts the work anew and gets 1 to 4
  // again.
  auto numbers = merge<int>({Signal<int>::just(1), Signal<int>::just(2), Signal<int>::just(3), Signal<int>::just(4)});
  using Result = std::tuple<std::vector<int>, int, size_t>;
  EXPECT_EQ(collect(Signal<int>::just(7)), Result({7}, 1, 0));
  EXPECT_EQ(collect(Signal<int>::empty()), Result({}, 1, 0));
  EXPECT_EQ(collect(Signal<int>::error(failure(3))), Result({}, 0, 1));
  EXPECT_EQ(collect(Signal<int>::never()), Result({}, 0, 0));
  EXPECT_EQ(collect(numbers), Result({1, 2, 3, 4}, 1, 0));
  EXPECT_EQ(collect(merge<int>({})), Result({}, 1, 0));
  EXPECT_EQ(collect(numbers.filter([](int v) { return v % 2 == 0; })), Result({2, 4}, 1, 0));
  EXPECT_EQ(collect(numbers.take(2)), Result({1, 2}, 1, 0));
  // Taking none completes at once with no values.
  EXPECT_EQ(collect(numbers.take(0)), Result({}, 1, 0));
  EXPECT_EQ(collect(numbers.skip(3)), Result({4}, 1, 0));
  EXPECT_EQ(collect(numbers.ignoreValues()), Result({}, 1, 0));
  // The value sent before the failure is still delivered, and the error then ends the merged
  // signal without a completion.
  EXPECT_EQ(collect(Signal<int>::just(1).mergeWith(Signal<int>::error(failure(1)))), Result({1}, 0, 1));
  // An empty inner signal adds nothing for 2, and the others give 1, 3 and 4 times 10.
  EXPECT_EQ(collect(numbers.flattenMap([](int v) { return v == 2 ? Signal<int>::empty() : Signal<int>::just(v * 10); })),
            Result({10, 30, 40}, 1, 0));
  // The replacement signal takes over after the error, here turning code 1 into the value 1, so
  // the observer sees a normal completion.
  EXPECT_EQ(collect(Signal<int>::error(failure(1)).catchError([](const Error& e) { return Signal<int>::just(int(e.code)); })),
            Result({1}, 1, 0));
}

TEST(SignalTest, SubscriptionHandleReadsDisposedOnceTheSubscriptionEnds) {
  PendingWork work;
  Disposable subscription = work.signal().subscribeNext([](const int&) {});
  EXPECT_FALSE(subscription.isDisposed());
  work.subscribers[0].sendCompleted();
  EXPECT_TRUE(subscription.isDisposed());  // lets long-lived composites drop finished ones
}

TEST(SignalTest, TakeStopsTheSourceAfterCount) {
  PendingWork work;
  Recorder<int> recorder;
  // The first value fills the count, so the result completes and the source is cancelled, though
  // the source itself has not ended.
  work.signal().take(1).subscribe(recorder.observer());
  work.subscribers[0].sendNext(1);
  EXPECT_EQ(recorder.completions, 1);
  EXPECT_EQ(work.cleanups, 1);
  EXPECT_TRUE(work.subscribers[0].isDisposed());
}

TEST(SignalTest, FlattenMapWaitsForInnerSignalsAndDisposesThem) {
  Subject<int> outer;
  PendingWork inner;
  Recorder<int> recorder;
  // The outer signal starts one piece of inner work for each of its values, so sending 1 and 2
  // leaves two running side by side.
  Disposable subscription = outer.signal().flattenMap([&](int) { return inner.signal(); }).subscribe(recorder.observer());
  outer.sendNext(1);
  outer.sendNext(2);
  outer.sendCompleted();
  inner.subscribers[0].sendNext(10);
  inner.subscribers[0].sendCompleted();
  EXPECT_EQ(recorder.completions, 0);  // the second inner signal still runs
  subscription.dispose();
  // One cleanup came from the first inner signal's completion and the other from disposing the
  // whole while the second was still running.
  EXPECT_EQ(inner.cleanups, 2);
  EXPECT_EQ(recorder.values, std::vector<int>{10});
}

TEST(SignalTest, ErrorOfAnInnerOrCombinedSignalEndsTheWholeOnce) {
  Subject<int> a;
  Subject<std::string> b;
  Recorder<std::tuple<int, std::string>> recorder;
  // Nothing comes out until both sides have a value: 1 alone gives no pair, "x" then gives (1, x),
  // and 2 gives (2, x) with the remembered "x".
  combineLatest(a.signal(), b.signal()).subscribe(recorder.observer());
  a.sendNext(1);
  b.sendNext("x");
  a.sendNext(2);
  b.sendError(failure(9));
  // The first error has already ended the combination, so this one and the value after it go
  // nowhere.
  a.sendError(failure(10));
  a.sendNext(3);
  EXPECT_EQ(recorder.values, (std::vector<std::tuple<int, std::string>>{{1, "x"}, {2, "x"}}));
  ASSERT_EQ(recorder.errors.size(), 1u);
  EXPECT_EQ(recorder.errors[0].code, 9);
  EXPECT_EQ(recorder.completions, 0);
}

TEST(SignalTest, CombineLatestCompletesWhenAllHave) {
  Subject<int> a, b;
  Recorder<std::tuple<int, int>> recorder;
  combineLatest(a.signal(), b.signal()).subscribe(recorder.observer());
  a.sendNext(1);
  // A finished side still takes part with its last value, so the 2 sent later by the other side
  // gives (1, 2).
  a.sendCompleted();
  EXPECT_EQ(recorder.completions, 0);
  b.sendNext(2);
  b.sendCompleted();
  EXPECT_EQ(recorder.values, (std::vector<std::tuple<int, int>>{{1, 2}}));
  EXPECT_EQ(recorder.completions, 1);
}

TEST(SignalTest, TakeUntilEndsOnTriggerValueOrCompletion) {
  for (bool byCompletion : {false, true}) {
    SCOPED_TRACE(byCompletion);
    PendingWork work;
    Subject<bool> owner;
    Recorder<int> recorder;
    work.signal().takeUntil(owner.signal()).subscribe(recorder.observer());
    work.subscribers[0].sendNext(1);
    // Both a value and a completion of the trigger complete the result and cancel the work, so a
    // trigger that merely goes away also stops it.
    if (byCompletion) owner.sendCompleted(); else owner.sendNext(true);
    work.subscribers[0].sendNext(2);
    EXPECT_EQ(recorder.values, std::vector<int>{1});
    EXPECT_EQ(recorder.completions, 1);
    EXPECT_EQ(work.cleanups, 1);
  }
}

TEST(SignalTest, IgnoreNilUnwrapsOptionalsAndDropsNullPointers) {
  Recorder<bool> flags;
  // For optionals the element type changes too: a stream of optional<bool> becomes one of plain
  // bool. Pointers, tested below, keep their type and only the null ones are dropped.
  merge<std::optional<bool>>({Signal<std::optional<bool>>::just(std::nullopt), Signal<std::optional<bool>>::just(true)})
      .ignoreNil()
      .subscribe(flags.observer());
  EXPECT_EQ(flags.values, std::vector<bool>{true});

  auto item = std::make_shared<std::string>("feed");
  Recorder<std::shared_ptr<std::string>> items;
  merge<std::shared_ptr<std::string>>({Signal<std::shared_ptr<std::string>>::just(nullptr),
                                        Signal<std::shared_ptr<std::string>>::just(item)})
      .ignoreNil()
      .subscribe(items.observer());
  EXPECT_EQ(items.values, std::vector<std::shared_ptr<std::string>>{item});
}

TEST(SignalTest, SideEffectsRunBeforeDelivery) {
  std::vector<std::string> log;
  // Every hook writes to the same log as the observer, so the log shows which of the two ran
  // first.
  auto traced = [&](Signal<int> signal) {
    return signal.doNext([&](const int& v) { log.push_back("next " + std::to_string(v)); })
        .doError([&](const Error&) { log.push_back("error"); })
        .doCompleted([&] { log.push_back("completed"); });
  };
  traced(Signal<int>::just(1)).subscribe([&](const int&) { log.push_back("got"); }, {}, [&] { log.push_back("done"); });
  traced(Signal<int>::error(failure(1))).subscribe({}, [&](const Error&) { log.push_back("failed"); });
  // Each hook comes just before the matching callback: "completed" before "done" and "error"
  // before "failed". The failing signal logs no "next" because it sends no value.
  EXPECT_EQ(log, (std::vector<std::string>{"next 1", "got", "completed", "done", "error", "failed"}));
}

// Installs a virtual main queue as the current one for each test and puts the previous one back
// afterwards, so delivery to the main thread waits until the test runs that queue.
class SignalQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = MainQueue::setCurrent(main_); }
  void TearDown() override { MainQueue::setCurrent(previous_); }

  std::shared_ptr<VirtualMainQueue> main_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<SerialQueue> serial_ = std::make_shared<SerialQueue>("qkl.callback");
  std::shared_ptr<MainQueue> previous_;
};

TEST_F(SignalQueueTest, WorkOnSerialQueueIsObservedOnMainOnlyWhenMainRuns) {
  Recorder<int> recorder;
  std::vector<bool> onMain;
  std::promise<void> sent;
  // Runs on the serial queue, since subscribeOn moves the start of the work there, while
  // deliverOnMainThread sends its events back through the main queue.
  Signal<int>::create([&](const Subscriber<int>& s) {
    EXPECT_TRUE(serial_->isCurrent());
    s.sendNext(1);
    s.sendNext(2);
    s.sendCompleted();
    sent.set_value();
    return Disposable();
  })
      .subscribeOn(serial_)
      .deliverOnMainThread()
      .doNext([&](const int&) { onMain.push_back(main_->isMainThread()); })
      .subscribe(recorder.observer());
  sent.get_future().wait();
  serial_.reset();  // joins: everything is now posted to the main queue
  // The work has already finished, but its events still wait in the main queue, so the observer
  // has not heard of the end.
  EXPECT_EQ(recorder.ends(), 0);
  main_->runUntilIdle();
  EXPECT_EQ(recorder.values, (std::vector<int>{1, 2}));
  EXPECT_EQ(recorder.completions, 1);
  // The hook placed after the hop to the main queue runs on the main thread too.
  EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
}

TEST_F(SignalQueueTest, EventsPostedBeforeDisposalAreDropped) {
  Subject<int> source;
  Recorder<int> recorder;
  Disposable subscription = source.signal().deliverOn(main_).subscribe(recorder.observer());
  source.sendNext(1);
  source.sendCompleted();
  // Both events are already waiting in the queue. Disposal has to be checked when they run, not
  // only when they are posted.
  subscription.dispose();
  main_->runUntilIdle();
  EXPECT_TRUE(recorder.values.empty());
  EXPECT_EQ(recorder.ends(), 0);
}

TEST_F(SignalQueueTest, ConcurrentSendersAndDisposalFromTheMainThread) {
  Subject<int> source;
  // Atomic so that the count stays well defined while other threads are sending.
  std::atomic<int> received{0};
  Disposable subscription = source.signal().map([](int v) { return v + 1; }).deliverOn(main_).subscribeNext([&](const int&) {
    ++received;
  });
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) source.sendNext(i);
    });
  }
  // Runs while the senders may still be busy, so the number received differs from run to run. The
  // test checks only what holds each time: nothing arrives after disposal, and never more than 4 *
  // 1000 values.
  main_->runUntilIdle();
  subscription.dispose();
  // Joined before the last run, so that whatever the senders still posted is in the queue when the
  // count is compared.
  for (auto& sender : senders) sender.join();
  const int seen = received;
  main_->runUntilIdle();
  EXPECT_EQ(received, seen);
  EXPECT_LE(seen, 4000);
}

}  // namespace
}  // namespace qkl
