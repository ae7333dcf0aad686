/*
 * Checks the types that hold or share state on top of signals: subjects, channels, properties and
 * commands. What a late subscriber gets is the main difference between them: a plain subject
 * passes on only its end, while a replaying one repeats stored values first. Recorders are
 * declared before the object under test wherever its destruction still sends an event to them. The
 * command tests hold executions open by hand and run a virtual main queue, so each change of state
 * can be observed.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Channel.h"
#include "foundation/Command.h"
#include "foundation/Property.h"
#include "foundation/ReplaySubject.h"
#include "foundation/SerialQueue.h"
#include "foundation/Subject.h"
#include "foundation/VirtualMainQueue.h"

namespace qkl {
namespace {

// Collects what one subscription receives. Its callbacks point back to it, so it has to outlive
// each sender that can still reach it.
template <typename T>
struct Recorder {
  std::vector<T> values;
  std::vector<Error> errors;
  int completions = 0;

  Observer<T> observer() {
    return Observer<T>{[this](const T& value) { values.push_back(value); },
                       [this](const Error& error) { errors.push_back(error); }, [this] { ++completions; }};
  }
};

Error failure(int code) { return Error{kAppErrorDomain, code, "failed", {}}; }

TEST(SubjectTest, ValuesReachCurrentSubscribersOnlyAndTheEndReachesLateOnes) {
  Subject<int> subject;
  Recorder<int> early, late, afterEnd;
  subject.sendNext(1);
  Disposable first = subject.signal().subscribe(early.observer());
  subject.sendNext(2);
  subject.signal().subscribe(late.observer());
  subject.sendNext(3);
  first.dispose();
  subject.sendNext(4);
  // The error ends the subject, so the completion on the next line has no effect.
  subject.sendError(failure(1));
  subject.sendCompleted();
  subject.signal().subscribe(afterEnd.observer());

  // The early subscriber joined after 1 and left before 4, so it has 2 and 3, and it does not hear
  // of the error either.
  EXPECT_EQ(early.values, (std::vector<int>{2, 3}));
  EXPECT_TRUE(early.errors.empty());
  EXPECT_EQ(late.values, (std::vector<int>{3, 4}));
  EXPECT_EQ(late.errors.size(), 1u);
  EXPECT_EQ(late.completions, 0);
  EXPECT_TRUE(afterEnd.values.empty());
  // Subscribing after the end gives the stored error at once, but none of the earlier values.
  EXPECT_EQ(afterEnd.errors.size(), 1u);
}

TEST(SubjectTest, ReplayKeepsTheLastValuesForLateSubscribers) {
  struct Case {
    size_t capacity;
    std::vector<int> replayed;
  };
  // After sending 1, 2 and 3, a capacity of 1 keeps {3}, 2 keeps {2, 3}, and the unlimited one
  // keeps them all.
  for (const auto& c : {Case{1, {3}}, Case{2, {2, 3}}, Case{ReplaySubject<int>::kUnlimited, {1, 2, 3}}}) {
    SCOPED_TRACE(c.capacity);
    ReplaySubject<int> subject(c.capacity);
    for (int v : {1, 2, 3}) subject.sendNext(v);
    Recorder<int> beforeEnd, afterEnd;
    subject.signal().subscribe(beforeEnd.observer());
    subject.sendCompleted();
    subject.signal().subscribe(afterEnd.observer());
    EXPECT_EQ(beforeEnd.values, c.replayed);
    EXPECT_EQ(beforeEnd.completions, 1);
    // The end does not empty the store: a subscriber joining after it gets the same values,
    // followed by the completion.
    EXPECT_EQ(afterEnd.values, c.replayed);
    EXPECT_EQ(afterEnd.completions, 1);
  }
}

TEST(SubjectTest, AnObserverMaySendIntoTheSubjectItIsReplayedFrom) {
  ReplaySubject<int> subject(1);
  subject.sendNext(1);
  std::vector<int> seen;
  subject.signal().subscribeNext([&](const int& v) {
    seen.push_back(v);
    // Sends again while the stored 1 is still being replayed. The subject must allow this without
    // a deadlock, and the 2 must come after the 1.
    if (v == 1) subject.sendNext(2);
  });
  subject.sendNext(3);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));  // joined before the replay, so 2 reaches it too
}

TEST(SubjectTest, JoiningWhileAnotherThreadSendsLosesAndRepeatsNothing) {
  constexpr int kCount = 20000;
  // Built without a capacity, it keeps every value, so a subscriber joining late can still receive
  // all 20000.
  ReplaySubject<int> subject;
  std::thread sender([&] {
    for (int i = 0; i < kCount; ++i) subject.sendNext(i);
    subject.sendCompleted();
  });
  // Sized once up front, because the callbacks keep references to the inner vectors and growing
  // the outer one would leave them dangling.
  std::vector<std::vector<int>> seen(4);
  std::vector<Disposable> subscriptions;
  for (auto& values : seen) {
    // Stored values are replayed here while the sender thread goes on sending, so this is where a
    // value could be lost, doubled or put out of order.
    subscriptions.push_back(subject.signal().subscribeNext([&values](const int& v) { values.push_back(v); }));
  }
  sender.join();
  for (const auto& values : seen) {
    ASSERT_EQ(values.size(), size_t{kCount});
    // Value i at place i proves at once that nothing is missing, repeated or out of order.
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(values[i], i);
  }
}

TEST(SubjectTest, DestroyingTheSubjectReleasesChainsHangingFromIt) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  {
    Subject<int> subject;
    // The lambda holds a copy of the pointer. After the reset below it is the last owner, so the
    // weak pointer shows whether the chain still exists.
    subject.signal().map([alive](int v) { return v + *alive; }).subscribeNext([](const int&) {});
    alive.reset();
    EXPECT_FALSE(watch.expired());
  }
  // Nobody disposed the subscription: the subject's destruction alone has to free the operators
  // and what they captured.
  EXPECT_TRUE(watch.expired());
}

using Flag = std::optional<bool>;

TEST(ChannelTest, LeadingValuesReachFollowersWhoSeeOnlyTheLatest) {
  Channel<Flag> channel;
  Recorder<Flag> follower, leader;
  channel.leadingTerminal().signal().subscribe(leader.observer());
  channel.leadingTerminal().sendNext(false);
  channel.leadingTerminal().sendNext(true);
  // Joins after false and true were sent, so it is given only the latest, true, and then hears the
  // next false live.
  channel.followingTerminal().signal().subscribe(follower.observer());
  channel.leadingTerminal().sendNext(false);

  EXPECT_EQ(follower.values, (std::vector<Flag>{true, false}));
  EXPECT_TRUE(leader.values.empty());  // its own values do not come back to the leading end
}

TEST(ChannelTest, FollowingValuesReachCurrentLeadersWithoutReplay) {
  Channel<std::string> channel;
  // Sent while no leader is listening, so it is lost: this direction keeps no value for later.
  channel.followingTerminal().sendNext("main.classNotice");
  Recorder<std::string> leader;
  channel.leadingTerminal().signal().subscribe(leader.observer());
  channel.followingTerminal().sendNext("main.schoolNotice");
  EXPECT_EQ(leader.values, std::vector<std::string>{"main.schoolNotice"});
}

TEST(ChannelTest, ListenerClearingTheLatestValueSeesOnlyLaterOnes) {
  Recorder<bool> listener;  // outlives the channel, whose end it still hears
  Channel<Flag> channel;
  channel.leadingTerminal().sendNext(true);  // a switch before the listener existed

  // Replaces the stored true with an empty value. The listener is then replayed the empty value,
  // which ignoreNil drops, so the old switch is not acted on.
  channel.leadingTerminal().sendNext(std::nullopt);
  channel.followingTerminal().signal().ignoreNil().subscribe(listener.observer());
  EXPECT_TRUE(listener.values.empty());
  // The same value as before the clearing, but sent live, so this time it counts.
  channel.leadingTerminal().sendNext(true);
  EXPECT_EQ(listener.values, std::vector<bool>{true});
}

TEST(ChannelTest, TheEndOfEitherTerminalEndsBoth) {
  for (bool fromLeading : {true, false}) {
    SCOPED_TRACE(fromLeading);
    Channel<int> channel;
    Recorder<int> leader, follower;
    channel.leadingTerminal().signal().subscribe(leader.observer());
    channel.followingTerminal().signal().subscribe(follower.observer());
    const auto& end = fromLeading ? channel.leadingTerminal() : channel.followingTerminal();
    // One error sent through either end reaches the subscribers of both, and the completion after
    // it is ignored.
    end.sendError(failure(4));
    end.sendCompleted();
    EXPECT_EQ(leader.errors.size(), 1u);
    EXPECT_EQ(follower.errors.size(), 1u);
    EXPECT_EQ(leader.completions + follower.completions, 0);
  }
}

TEST(PropertyTest, ValuesStartWithTheCurrentOneChangesDoNot) {
  // Declared outside the block, because the property sends a completion to both as it is
  // destroyed.
  Recorder<int> values, changes;
  {
    Property<int> property(5);
    property.setValue(6);
    property.values().subscribe(values.observer());
    property.changes().subscribe(changes.observer());
    property.setValue(7);
    // Assigning an equal value is reported again, so both lists hold 7 twice. Observers cannot
    // take a report as proof of a difference.
    property.setValue(7);
    EXPECT_EQ(property.value(), 7);
  }
  EXPECT_EQ(values.values, (std::vector<int>{6, 7, 7}));
  EXPECT_EQ(changes.values, (std::vector<int>{7, 7}));
  // The 6 at the front is the value held at subscription, which changes() leaves out.
  EXPECT_EQ(values.completions, 1);  // the owner went away
  EXPECT_EQ(changes.completions, 1);
}

TEST(PropertyTest, ObserverMayAssignAgain) {
  Property<int> property(0);
  std::vector<int> seen;
  property.changes().subscribeNext([&](const int& v) {
    seen.push_back(v);
    // Assigns from inside the notification: 1 leads to 2 and 2 to 3, where the condition stops the
    // chain. The value is noted before assigning, so the list stays in order even when the calls
    // nest.
    if (v < 3) property.setValue(v + 1);
  });
  property.setValue(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(property.value(), 3);
}

// A command whose executions stay pending until the test finishes them.
class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = MainQueue::setCurrent(main_); }
  void TearDown() override { MainQueue::setCurrent(previous_); }

  // Makes a block whose work only notes its input and its subscriber. An input is listed just when
  // an execution has really started, which is how the tests prove that a refused one did not run.
  Command<int, std::string>::Block pendingBlock() {
    return [this](const int& input) {
      return Signal<std::string>::create([this, input](const Subscriber<std::string>& s) {
        inputs_.push_back(input);
        runs_.push_back(s);
        return Disposable();
      });
    };
  }

  std::shared_ptr<VirtualMainQueue> main_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::vector<int> inputs_;
  // Held in the order the executions started, so a test finishes the first one through runs_[0].
  // The copies also keep pending executions from ending as lost.
  std::vector<Subscriber<std::string>> runs_;
};

TEST_F(CommandTest, IsDisabledWhileExecutingAndReplaysResults) {
  Recorder<bool> enabled, executing;  // outlive the command, which ends their subjects
  Command<int, std::string> command(pendingBlock());
  command.enabled().subscribe(enabled.observer());
  command.executing().subscribe(executing.observer());

  Signal<std::string> result = command.execute(1);
  Recorder<std::string> refused;
  // The first execution is still open, so this one fails at once with an error of the command's
  // own domain, and the block is not called: inputs_ stays {1}.
  command.execute(2).subscribe(refused.observer());
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.errors[0].domain, kCommandErrorDomain);
  EXPECT_EQ(inputs_, std::vector<int>{1});

  runs_[0].sendNext("done");
  runs_[0].sendCompleted();
  Recorder<std::string> late;
  // Subscribes after the execution has finished and still gets its value and completion, so a
  // caller cannot miss a result by being late.
  result.subscribe(late.observer());
  EXPECT_EQ(late.values, std::vector<std::string>{"done"});
  EXPECT_EQ(late.completions, 1);
  // Each list starts with the state at subscription and then has one entry for the start and one
  // for the end of the run. The refused attempt adds none.
  EXPECT_EQ(enabled.values, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(executing.values, (std::vector<bool>{false, true, false}));
}

TEST_F(CommandTest, ConcurrentExecutionWhenAllowed) {
  Command<int, std::string> command(pendingBlock());
  command.setAllowsConcurrentExecution(true);
  // The returned signal is ignored, yet the input is recorded: calling execute starts the work by
  // itself, with no subscriber needed.
  command.execute(1);
  command.execute(2);
  EXPECT_EQ(inputs_, (std::vector<int>{1, 2}));
  EXPECT_TRUE(command.isEnabled());
  runs_[0].sendCompleted();
  // One of the two has ended, and the command counts as executing until the last one has.
  EXPECT_TRUE(command.isExecuting());
  runs_[1].sendCompleted();
  EXPECT_FALSE(command.isExecuting());
}

TEST_F(CommandTest, FollowsItsEnabledSignalAndReportsErrors) {
  // The signal's first value is its current one, false, so the command is disabled from the start.
  Property<bool> formValid(false);
  Command<int, std::string> command(formValid.values(), pendingBlock());
  EXPECT_FALSE(command.isEnabled());
  Recorder<std::string> refused;
  // A command disabled by its signal refuses in the same way as a busy one, with an error on the
  // returned signal.
  command.execute(1).subscribe(refused.observer());
  EXPECT_EQ(refused.errors.size(), 1u);

  formValid.setValue(true);
  ASSERT_TRUE(command.isEnabled());
  Recorder<Error> errors;
  command.errors().subscribe(errors.observer());
  Recorder<std::string> run;
  command.execute(2).subscribe(run.observer());
  // This is the run with input 2, as the refused one added no entry. Its error goes to the
  // caller's signal and also to errors(), where it arrives as an ordinary value, so that stream
  // does not end.
  runs_[0].sendError(failure(502));
  EXPECT_EQ(run.errors.size(), 1u);
  ASSERT_EQ(errors.values.size(), 1u);
  EXPECT_EQ(errors.values[0].code, 502);
  // A failed run leaves the command ready for the next one.
  EXPECT_TRUE(command.isEnabled());
}

TEST_F(CommandTest, ExecutionEndingOnAnotherThreadSettlesOnTheMainQueue) {
  auto serial = std::make_shared<SerialQueue>("qkl.command");
  // The work runs and ends on the serial queue's thread, not on the main thread.
  Command<std::monostate, int> command([serial](const std::monostate&) { return Signal<int>::just(1).subscribeOn(serial); });
  Recorder<int> run;
  command.execute().subscribe(run.observer());
  std::promise<void> drained;  // the queue is FIFO: once this runs, the work has ended
  serial->post([&] { drained.set_value(); });
  drained.get_future().wait();
  // The result itself does not wait for the main queue, whereas the executing state changes only
  // when that queue runs. In between, the caller has the value and the command still counts as
  // busy.
  EXPECT_EQ(run.values, std::vector<int>{1});
  EXPECT_TRUE(command.isExecuting());
  main_->runUntilIdle();
  EXPECT_FALSE(command.isExecuting());
}

}  // namespace
}  // namespace qkl
