/*
 * Runs the development server's ObjectStorageService on a loopback port and uploads to it with
 * ObjectStorageClient, checking the outcome from both ends. put() writes the body to a file under
 * dir_, hands that file to a new client and blocks until its completion brings an error or none.
 * The tests then look at what the service holds and at how many puts it counted, which shows
 * retries and refusals that the client's result alone would hide. Completions run through queue_,
 * which leaves the test thread free to wait on a future.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "devserver/storage/ObjectStorageService.h"
#include "foundation/SerialQueue.h"
#include "foundation/Uuid.h"
#include "platform/AtomicFile.h"
#include "platform/CurlHttpClient.h"
#include "platform/ObjectStorageClient.h"

namespace {

using qkl::devserver::ObjectStorageService;

// The object storage of the development server on loopback, and a client of it.
class ObjectStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qkl-oss-" + qkl::lowercaseUuidString());
    std::filesystem::create_directories(dir_);
    ObjectStorageService::Options options;
    options.accessKeyId = "AKIDLOOPBACK0001";
    options.accessKeySecret = qkl::randomText(30);
    options.buckets = {"images", "avatars"};
    service_ = std::make_unique<ObjectStorageService>(options);
    // The port is known once listen() returns, so the endpoint has to be built after it.
    const int port = service_->listen();
    ASSERT_GT(port, 0);
    config_.endpoint = "http://localhost:" + std::to_string(port);
    config_.accessKeyId = options.accessKeyId;
    config_.accessKeySecret = options.accessKeySecret;
    config_.imageBucket = "images";
    config_.avatarBucket = "avatars";
    config_.requestTimeout = std::chrono::seconds(10);
  }
  void TearDown() override {
    http_.reset();  // closes its kept-alive connections, which the server would wait for
    service_->stop();
    std::filesystem::remove_all(dir_);
  }

  // Returns none on success. The key doubles as the name of the local file, because putObject
  // takes a path and not the bytes.
  std::optional<qkl::Error> put(const qkl::ObjectStorageConfig& config, const std::string& key, const std::string& body) {
    const auto file = dir_ / key;
    EXPECT_FALSE(qkl::writeFileAtomically(file, qkl::byteView(body)));
    qkl::ObjectStorageClient client(config, http_);
    std::promise<std::optional<qkl::Error>> done;
    client.putObject({config.imageBucket, key, file, "image/jpg", "", nullptr}, queue_,
                     [&](std::optional<qkl::Error> error) { done.set_value(error); });
    auto future = done.get_future();
    // A completion that doesn't come within 30 seconds becomes an error with code 0, so the test
    // fails instead of hanging.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return qkl::Error{"test", 0, "no outcome", {}};
    return future.get();
  }

  // Joins status and body, as in "200:jpeg bytes", so that one comparison checks both.
  std::string get(const std::string& url) {
    std::promise<std::string> done;
    http_->get(url, {}, std::chrono::seconds(10), *queue_, [&](qkl::HttpResponse response, std::optional<qkl::Error>) {
      done.set_value(std::to_string(response.statusCode) + ":" + qkl::toString(response.body));
    });
    return done.get_future().get();
  }

  std::filesystem::path dir_;
  std::unique_ptr<ObjectStorageService> service_;
  qkl::ObjectStorageConfig config_;
  std::shared_ptr<qkl::HttpClient> http_ = std::make_shared<qkl::CurlHttpClient>();
  std::shared_ptr<qkl::SerialQueue> queue_ = std::make_shared<qkl::SerialQueue>("oss.test");
};

TEST_F(ObjectStorageTest, ASignedPutIsStoredAndServedBackAtItsUrl) {
  EXPECT_EQ(put(config_, "image_1", "jpeg bytes"), std::nullopt);
  auto object = service_->object("images", "image_1");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->body, "jpeg bytes");
  EXPECT_EQ(object->contentType, "image/jpg");
  const std::string url = qkl::ObjectStorageClient(config_, http_).objectUrl("images", "image_1");
  EXPECT_EQ(url, config_.endpoint.substr(0, 7) + "images." + config_.endpoint.substr(7) + "/image_1");
  EXPECT_EQ(get(url), "200:jpeg bytes");
}

TEST_F(ObjectStorageTest, AWrongKeyIsRefusedAtOnce) {
  qkl::ObjectStorageConfig wrong = config_;
  // Only the client's copy changes; the service keeps the real secret.
  wrong.accessKeySecret = "not the secret";
  auto error = put(wrong, "image_2", "x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, qkl::kObjectStorageErrorDomain);
  EXPECT_EQ(error->code, 403);
  EXPECT_EQ(service_->puts().size(), 1u) << "a refusal is not retried";
  EXPECT_FALSE(service_->object("images", "image_2"));
}

TEST_F(ObjectStorageTest, ServerFailuresAreRetriedTwice) {
  // Two failures and the success that follows make 3 puts for one upload.
  service_->failNextPuts(2, 503);
  EXPECT_EQ(put(config_, "image_3", "x"), std::nullopt);
  EXPECT_EQ(service_->puts().size(), 3u);

  // Three failures use up every attempt, so the last status reaches the caller and the count goes
  // from 3 to 6.
  service_->failNextPuts(3, 500);
  auto error = put(config_, "image_4", "x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 500);
  EXPECT_EQ(service_->puts().size(), 6u);
}

TEST_F(ObjectStorageTest, PutFaultsAreSwitchedOverHttp) {
  const auto post = [&](const std::string& query) {
    std::promise<int> done;
    qkl::HttpRequest request;
    request.url = config_.endpoint + "/_faults/puts?" + query;
    http_->send(request, *queue_, [&](qkl::HttpResponse response, std::optional<qkl::Error>) {
      done.set_value(response.statusCode);
    });
    return done.get_future().get();
  };
  EXPECT_EQ(post("count=100&status=403"), 204);
  auto error = put(config_, "image_6", "x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 403);
  EXPECT_FALSE(service_->object("images", "image_6"));

  // A 403 is not retried, so the put above used one of the hundred faults. The rest would refuse
  // the next put if count=0 did not clear them.
  EXPECT_EQ(post("count=0"), 204);
  EXPECT_EQ(put(config_, "image_6", "x"), std::nullopt);
  EXPECT_TRUE(service_->object("images", "image_6"));

  // In turn: no number, a negative count, a status that is no failure, a missing count and a count
  // that is not a number.
  for (const char* wrong : {"count=", "count=-1", "count=1&status=200", "status=500", "count=x"}) {
    EXPECT_EQ(post(wrong), 400) << wrong;
  }
  EXPECT_EQ(put(config_, "image_7", "x"), std::nullopt) << "a refused switch changes nothing";
}

TEST_F(ObjectStorageTest, AnUnconfiguredClientPutsNothing) {
  qkl::ObjectStorageConfig empty = config_;
  // The other settings stay valid, so an empty secret alone must stop the upload before it reaches
  // the server.
  empty.accessKeySecret.clear();
  auto error = put(empty, "image_5", "x");
  ASSERT_TRUE(error);
  EXPECT_TRUE(service_->puts().empty());
}

}  // namespace
