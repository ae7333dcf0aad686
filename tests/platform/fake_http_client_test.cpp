/*
 * Checks the contract of FakeHttpClient, which answers requests from replies a test enqueues.
 * Replies and requests are paired in order whichever side comes first: a reply may be queued
 * ahead, or a request may wait until it is answered or cancelled. Completions arrive through the
 * executor into Outcomes, and the requests made stay readable afterwards through requests().
 */
#include "platform/FakeHttpClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/HttpTestSupport.h"

namespace qkl {
namespace {

using namespace std::chrono_literals;
using test::bytesOf;
using test::Outcome;
using test::Outcomes;
using test::WorkerExecutor;

class FakeHttpClientTest : public ::testing::Test {
 protected:
  // Destroying the client before the flush lets completions still queued on the executor run while
  // outcomes_ exists.
  void TearDown() override {
    client_.reset();
    executor_.flush();
  }

  // The header and the 60 s timeout are fixed here and checked again in the recorded requests. All
  // posts made this way report to the same outcomes_, and the returned task is what a test
  // cancels.
  std::shared_ptr<HttpTask> post(const std::string& url, const std::string& body = "") {
    return client_->post(url, bytesOf(body), {{"Content-Type", "application/json"}}, 60s,
                         executor_, outcomes_.completion());
  }

  WorkerExecutor executor_;
  Outcomes outcomes_{executor_};
  std::unique_ptr<FakeHttpClient> client_ = std::make_unique<FakeHttpClient>();
};

TEST_F(FakeHttpClientTest, ScriptedRepliesAnswerRequestsInOrderAndRequestsAreRecorded) {
  client_->enqueue(FakeHttpClient::reply(200, "first", {{"Set-Cookie", "a=1"}}));
  client_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
  post("https://accounts.example/Login/a", "{}");
  post("https://accounts.example/Login/b");

  std::vector<Outcome> outcomes = outcomes_.waitFor(2);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].body(), "first");
  // Scripted as "Set-Cookie" and found as "set-cookie", so the lookup ignores case.
  EXPECT_EQ(outcomes[0].response.header("set-cookie"), "a=1");
  // The scripted reply names no host; it is taken from the request's URL.
  EXPECT_EQ(outcomes[0].response.host, "accounts.example");
  EXPECT_EQ(outcomes[1].code(), kURLErrorTimedOut);
  EXPECT_TRUE(outcomes[0].onExecutor && outcomes[1].onExecutor);

  auto recorded = client_->requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].request.url, "https://accounts.example/Login/a");
  EXPECT_EQ(recorded[0].request.body, bytesOf("{}"));
  EXPECT_EQ(recorded[0].request.headers[0].second, "application/json");
  EXPECT_EQ(recorded[1].request.timeout, 60s);
}

TEST_F(FakeHttpClientTest, RequestThatReadsNoHeadersGetsNone) {
  for (bool reads : {true, false}) {
    SCOPED_TRACE(reads);
    client_->enqueue(FakeHttpClient::reply(200, "body", {{"Set-Cookie", "a=1"}}));
    HttpRequest request{HttpMethod::kPost, "https://accounts.example/a", {}, bytesOf("{}"), 60s};
    // Only the headers depend on this flag: the same scripted reply delivers its body both times.
    request.readsHeaders = reads;
    Outcomes outcomes(executor_);
    client_->send(request, executor_, outcomes.completion());
    Outcome outcome = outcomes.waitForOne();
    EXPECT_EQ(outcome.body(), "body");
    EXPECT_EQ(outcome.response.headers.size(), reads ? 1u : 0u);
  }
}

TEST_F(FakeHttpClientTest, UnscriptedRequestWaitsUntilAnsweredOrCancelled) {
  auto answered = post("http://m.example/");
  auto cancelled = post("http://m.example/");
  auto swept = post("http://m.example/");
  // Runs whatever is queued, so the zero count below means no completion was posted and not merely
  // that one had yet to run.
  executor_.flush();
  EXPECT_EQ(outcomes_.count(), 0u);
  EXPECT_EQ(client_->pendingCount(), 3u);

  // Three requests are waiting, and the reply goes to the oldest, the one held by `answered`.
  client_->enqueue(FakeHttpClient::reply(502));
  cancelled->cancel();
  // A repeated cancel must not complete the request again, which leaves `swept` as the only one
  // for cancelAll().
  cancelled->cancel();
  client_->cancelAll();
  answered->cancel();  // Already answered: no second completion.
  executor_.flush();

  std::vector<Outcome> outcomes = outcomes_.waitFor(3);
  ASSERT_EQ(outcomes.size(), 3u);
  // Outcomes are in order of completion: the reply, the single cancel, then the sweep.
  EXPECT_EQ(outcomes[0].response.statusCode, 502);
  EXPECT_EQ(outcomes[1].code(), kURLErrorCancelled);
  EXPECT_EQ(outcomes[2].code(), kURLErrorCancelled);
  EXPECT_EQ(client_->pendingCount(), 0u);
}

TEST_F(FakeHttpClientTest, DownloadWritesOnlySuccessfulBodies) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("qkl_fake_http_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::path destination = folder / "a.amr";
  // Old content makes an untouched file distinguishable from one that was overwritten or emptied.
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // first download.
  std::ofstream(destination) << "old";

  auto fileText = [&] {
    std::ifstream in(destination);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto download = [&] {
    client_->download(HttpRequest{HttpMethod::kGet, "http://files.example/a.amr", {}, {}, 5s},
                      destination, executor_, outcomes_.completion());
  };

  client_->enqueue(FakeHttpClient::reply(404, "not found"));
  download();
  EXPECT_EQ(outcomes_.waitForOne().response.statusCode, 404);
  EXPECT_EQ(fileText(), "old");

  client_->enqueue(FakeHttpClient::reply(200, "voice"));
  download();
  // outcomes_ still holds the 404, so the second download is the entry at index 1.
  std::vector<Outcome> outcomes = outcomes_.waitFor(2);
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[1].error);
  // The bytes went to the destination file and are not repeated in the response.
  EXPECT_TRUE(outcomes[1].response.body.empty());
  EXPECT_EQ(fileText(), "voice");
  EXPECT_EQ(client_->requests()[1].destinationPath, destination.string());
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qkl
