// The feedback conversation end to end on loopback: the client posts to the development server's
// feedback service, the support's demo reply joins some seconds later and is new exactly once,
// the conversation survives a restart of the client, and a message that could not go is kept and
// goes before the next fetch.

#include "devserver/feedback/FeedbackService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include "foundation/Bytes.h"
#include "foundation/Uuid.h"
#include "platform/CurlHttpClient.h"
#include "platform/HttpFeedbackClient.h"

namespace qkl::devserver {
namespace {

using namespace std::chrono_literals;

// Runs real HTTP over loopback but with a clock that moves only when a test calls advance, so the
// reply delay costs no waiting. Clients made by client() share one state file, so creating a
// second one stands for restarting the app.
class FeedbackServiceTest : public ::testing::Test {
 protected:
  // The service's clock reads elapsed_, so elapsed_ is declared above service_: it exists before
  // the service is built and outlives it.
  FeedbackServiceTest()
      : service_([this] {
          FeedbackService::Options options;
          options.replyDelay = 3s;
          // The clock starts at 1,000,000 ms. A message posted then has its reply due at 1,003,000
          // ms, which advance(3s) reaches exactly.
          options.now = [this] { return std::chrono::steady_clock::time_point(elapsed_.load() * 1ms); };
          return options;
        }()) {
    // The random part of the name keeps the saved state of one test away from that of another.
    folder_ = std::filesystem::temp_directory_path() / ("qkl-feedback-" + lowercaseUuidString());
    port_ = service_.listen(0);
  }
  ~FeedbackServiceTest() override {
    // The service stops before the fixture's members are destroyed. The removal below takes an
    // error code so that a failure cannot throw out of the destructor.
    service_.stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Port 0 selects the fixture's own service. Another port pairs the same saved state with a
  // different address, as the offline test needs.
  std::shared_ptr<HttpFeedbackClient> client(int port = 0) {
    return HttpFeedbackClient::create(http_, "http://127.0.0.1:" + std::to_string(port ? port : port_), folder_ / "state.json");
  }
  // Runs `call` with a completion and waits for it.
  static std::optional<Error> wait(const std::function<void(FeedbackClient::Completion)>& call) {
    // The completion shares ownership of the promise, so one that arrives after the time-out below
    // still has a valid object to set.
    auto done = std::make_shared<std::promise<std::optional<Error>>>();
    call([done](const std::optional<Error>& error) { done->set_value(error); });
    auto future = done->get_future();
    // Silence for ten seconds becomes an error instead of a hang. An empty result means success,
    // so tests write EXPECT_FALSE(wait(...)) for a call that should work.
    if (future.wait_for(10s) != std::future_status::ready) return Error{kAppErrorDomain, -99, "no answer", {}};
    return future.get();
  }
  void advance(std::chrono::milliseconds by) { elapsed_ += by.count(); }

  // Atomic, because the service can read the time while the test thread advances it.
  std::atomic<int64_t> elapsed_{1000000};
  FeedbackService service_;
  int port_ = 0;
  std::filesystem::path folder_;
  std::shared_ptr<CurlHttpClient> http_ = std::make_shared<CurlHttpClient>();
};

TEST_F(FeedbackServiceTest, AMessageGetsTheSupportsReplySecondsLaterAndItIsNewOnce) {
  ASSERT_NE(port_, 0);
  auto feedback = client();
  EXPECT_FALSE(wait([&](auto done) { feedback->post({{"content", "{\"content\": \"作业提交不了\"}"}}, done); }));
  ASSERT_EQ(feedback->conversation().size(), 1u) << "the message shows at once";
  EXPECT_EQ(service_.conversation(feedback->user())["entries"].size(), 1u) << "and the service holds it";

  // The clock has not moved since the post, so this fetch succeeds but brings no reply.
  EXPECT_FALSE(wait([&](auto done) { feedback->fetchNewReplies(done); }));
  EXPECT_EQ(feedback->newReplyCount(), 0u) << "no reply before its time";
  // Moves the clock by exactly the reply delay, which also shows that a reply is due at the limit
  // and not only after it.
  advance(3s);
  EXPECT_FALSE(wait([&](auto done) { feedback->fetchNewReplies(done); }));
  ASSERT_EQ(feedback->newReplyCount(), 1u);
  const auto entries = feedback->conversation();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].at("type"), "dev_reply");
  EXPECT_NE(entries[1].at("content").find("作业提交不了"), std::string::npos) << "the reply names the message";
  // Fetching the whole conversation brings the same reply again, and it must not be counted as new
  // a second time.
  EXPECT_FALSE(wait([&](auto done) { feedback->fetchConversation(done); }));
  EXPECT_EQ(feedback->newReplyCount(), 0u) << "a reply is new once";

  // Another installation has a conversation of its own; this one's survives a restart.
  auto other = HttpFeedbackClient::create(http_, "http://127.0.0.1:" + std::to_string(port_), folder_ / "other.json");
  // The other client has its own state file and therefore its own user, so the service has nothing
  // to give it.
  EXPECT_FALSE(wait([&](auto done) { other->fetchConversation(done); }));
  EXPECT_TRUE(other->conversation().empty());
  auto again = client();
  EXPECT_EQ(again->user(), feedback->user());
  // Checked before this client fetches anything, so both entries must come from the state file.
  EXPECT_EQ(again->conversation().size(), 2u);
  EXPECT_FALSE(wait([&](auto done) { again->fetchNewReplies(done); }));
  EXPECT_EQ(again->newReplyCount(), 0u) << "already reported before the restart";

  // The contact details are stored under the user and compared as a whole, so extra fields would
  // fail the test too.
  EXPECT_FALSE(wait([&](auto done) { feedback->updateContact({{"name", "王老师"}}, done); }));
  EXPECT_EQ(service_.contact(feedback->user()), nlohmann::json({{"name", "王老师"}}));
}

TEST_F(FeedbackServiceTest, AMessageThatCouldNotGoIsKeptAndGoesBeforeTheNextFetch) {
  FeedbackService closed;
  // Listening and then stopping yields a port number that was free a moment ago and where this
  // service no longer answers.
  const int gone = closed.listen(0);
  closed.stop();
  auto offline = client(gone);
  // An error is expected here: the post fails, yet the message must remain in the conversation.
  EXPECT_TRUE(wait([&](auto done) { offline->post({{"content", "离线时写的"}}, done); }));
  ASSERT_EQ(offline->conversation().size(), 1u) << "kept where the person sees it";
  EXPECT_TRUE(wait([&](auto done) { offline->fetchNewReplies(done); }));
  EXPECT_EQ(offline->conversation().size(), 1u) << "a failed fetch changes nothing held";

  // This client loads the same state file but talks to the running service, so it takes over both
  // the user and the unsent message.
  auto online = client();
  // No post is made here. The fetch itself must first deliver the kept message, which the
  // service's entries then confirm.
  EXPECT_FALSE(wait([&](auto done) { online->fetchNewReplies(done); }));
  const auto held = service_.conversation(online->user())["entries"];
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0]["content"], "离线时写的");
  // The kept message also comes back from the service, and the two must merge into one entry.
  EXPECT_EQ(online->conversation().size(), 1u) << "delivered once, shown once";
}

TEST_F(FeedbackServiceTest, TheServiceRefusesWhatIsNotAUsersMessageAndAReplyThatIsNoConversationFails) {
  // Sends a raw request and returns its status, bypassing HttpFeedbackClient so that malformed
  // input can reach the service.
  auto send = [&](HttpRequest request) {
    auto done = std::make_shared<std::promise<int>>();
    http_->send(std::move(request), *http_->ioQueue(), [done](HttpResponse response, std::optional<Error>) { done->set_value(response.statusCode); });
    return done->get_future().get();
  };
  auto post = [&](const std::string& path, const std::string& body) {
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port_) + path;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = toBytes(body);
    return send(std::move(request));
  };
  // The four bodies cover a user id with path characters, empty content, text that is not JSON,
  // and a contact that is a string instead of an object.
  EXPECT_EQ(post("/feedback/message", R"({"user":"../x","content":"a"})"), 400);
  EXPECT_EQ(post("/feedback/message", R"({"user":"abc","content":""})"), 400);
  EXPECT_EQ(post("/feedback/message", "not json"), 400);
  EXPECT_EQ(post("/feedback/contact", R"({"user":"abc","contact":"x"})"), 400);
  HttpRequest get;
  get.method = HttpMethod::kGet;
  // The user parameter is present but empty, which must be refused rather than answered with an
  // empty conversation.
  get.url = "http://127.0.0.1:" + std::to_string(port_) + "/feedback/conversation?user=";
  EXPECT_EQ(send(get), 400);

  // An address that answers no conversation: the fetch fails and what is held stays.
  auto feedback = client();
  EXPECT_FALSE(wait([&](auto done) { feedback->post({{"content", "你好"}}, done); }));
  // The host and port are live but the base path is wrong, so the failure comes from the answer
  // and not from the connection. The shared state file gives this client the message posted above.
  auto stranger = HttpFeedbackClient::create(http_, "http://127.0.0.1:" + std::to_string(port_) + "/elsewhere",
                                             folder_ / "state.json");
  EXPECT_TRUE(wait([&](auto done) { stranger->fetchConversation(done); }));
  EXPECT_EQ(stranger->conversation().size(), 1u);
}

}  // namespace
}  // namespace qkl::devserver
