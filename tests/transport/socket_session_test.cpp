// The socket transport's placeholders: nothing is sent, values set are copies.
#include <gtest/gtest.h>

#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"
#include "transport/SocketSession.h"
#include "transport/SocketSessionTask.h"

namespace {

// Checks that the socket classes are inert: a request is refused with false, a session hands back
// a null task, and its push handler has not been called by the end of the test. A task only stores
// its own copies of a request and a response, and copying the task copies them again.
TEST(SocketSessionTest, SendsNothingAndMakesNoTask) {
  EXPECT_FALSE(QKLThriftSession::sendSocketRequest(std::make_shared<QKLGetClassListReq>()));
  SocketSession session;
  bool called = false;
  EXPECT_EQ(session.taskWithRequest(std::make_shared<QKLRequest>(), [&](auto, auto) { called = true; }), nullptr);
  session.registerPush([&](auto) { called = true; });
  EXPECT_FALSE(called);
}

TEST(SocketSessionTest, ATaskKeepsCopiesOfWhatItIsGiven) {
  auto request = std::make_shared<QKLRequest>();
  request->setBody("first");
  auto response = std::make_shared<QKLResponse>();
  response->setBody("reply");
  SocketSessionTask task;
  task.setRequest(request);
  task.setResponse(response);
  task.setTaskIdentifier(7);
  // The originals change after the setters have run, so a task that kept the shared pointers would
  // now read "changed".
  request->setBody("changed");
  response->setBody("changed");
  EXPECT_EQ(task.request()->body(), "first");
  EXPECT_EQ(task.response()->body(), "reply");

  SocketSessionTask copy(task);
  EXPECT_NE(copy.request(), task.request());
  EXPECT_EQ(copy.request()->body(), "first");
  EXPECT_NE(copy.response(), task.response());
  EXPECT_EQ(copy.taskIdentifier(), 7u);
  copy.resume();
  copy.cancel();
  EXPECT_EQ(copy.request()->body(), "first");
}

}  // namespace
