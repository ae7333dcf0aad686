// Voices fetched from the development server's object storage over loopback with the real HTTP
// client, converted and handed to the audio output.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "devserver/storage/ObjectStorageService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/SerialQueue.h"
#include "foundation/Uuid.h"
#include "foundation/VirtualMainQueue.h"
#include "media/AudioManager.h"
#include "media/AudioPlayer.h"
#include "media/AmrFixtures.h"
#include "platform/AtomicFile.h"
#include "platform/CurlHttpClient.h"
#include "platform/FakeAudioOutput.h"
#include "platform/ObjectStorageClient.h"

namespace {

using qkl::AudioPlayer;
using qkl::devserver::ObjectStorageService;

// Runs a recording through the whole chain: upload() puts it in the storage service, the player
// asks the manager for its URL, the download session fetches it through the real HTTP client, and
// the converted file reaches the fake output. Main-queue work moves only while settle() drives the
// virtual queue.
class VoiceDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qkl-voice-it-" + qkl::lowercaseUuidString());
    // Files to upload get a subfolder of their own, apart from dir_ itself, which the download
    // session and the converter are given.
    std::filesystem::create_directories(dir_ / "staged");
    ObjectStorageService::Options options;
    options.accessKeyId = "AKIDLOOPBACK0001";
    options.accessKeySecret = qkl::randomText(30);
    options.buckets = {"images", "avatars"};
    service_ = std::make_unique<ObjectStorageService>(options);
    const int port = service_->listen();
    ASSERT_GT(port, 0);
    config_.endpoint = "http://localhost:" + std::to_string(port);
    // The client signs with the same key pair the service was set up with; the secret is new for
    // each test.
    config_.accessKeyId = options.accessKeyId;
    config_.accessKeySecret = options.accessKeySecret;
    config_.imageBucket = "images";
    config_.avatarBucket = "avatars";
    config_.requestTimeout = std::chrono::seconds(10);

    auto downloads = std::make_shared<qkl::AudioDownloadSession>(http_, queue_, dir_);
    manager_ = std::make_shared<qkl::AudioManager>(output_, downloads, qkl::AudioAmrUtil(dir_), center_);
  }
  void TearDown() override {
    // The manager was built on a download session that was given http_, so it goes before the
    // client: the connections close only when the last holder lets go.
    manager_.reset();
    http_.reset();  // closes its kept-alive connections, which the server would wait for
    service_->stop();
    std::filesystem::remove_all(dir_);
  }

  // Stores `body` in the image bucket under `key` and returns its URL.
  std::string upload(const std::string& key, const qkl::Bytes& body) {
    const auto file = dir_ / "staged" / key;
    // A result that tests true is an error here, so EXPECT_FALSE means the file was written.
    EXPECT_FALSE(qkl::writeFileAtomically(file, body));
    qkl::ObjectStorageClient client(config_, http_);
    // Can be captured by reference because the get() below keeps this frame alive until the
    // callback has delivered.
    std::promise<std::optional<qkl::Error>> done;
    // The upload gets putQueue_ rather than queue_: the virtual queue runs work only when the test
    // drives it, and this thread is about to block.
    client.putObject({config_.imageBucket, key, file, "audio/amr", "", nullptr}, putQueue_,
                     [&](std::optional<qkl::Error> error) { done.set_value(error); });
    EXPECT_EQ(done.get_future().get(), std::nullopt);
    return client.objectUrl(config_.imageBucket, key);
  }

  // Drives the main queue until `player` leaves the downloading state (bounded: the exchange is
  // on loopback).
  int64_t settle(const AudioPlayer& player) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // On reaching the deadline the state is still kDownloading, so the caller's comparison fails
    // instead of the test hanging.
    while (player.playState().value() == AudioPlayer::kDownloading && std::chrono::steady_clock::now() < deadline) {
      // Sleeps only when the queue had nothing to run, which leaves the network threads time to
      // post the next step.
      if (queue_->runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return player.playState().value();
  }

  std::filesystem::path dir_;
  std::unique_ptr<ObjectStorageService> service_;
  qkl::ObjectStorageConfig config_;
  std::shared_ptr<qkl::HttpClient> http_ = std::make_shared<qkl::CurlHttpClient>();
  std::shared_ptr<qkl::SerialQueue> putQueue_ = std::make_shared<qkl::SerialQueue>("voice.put");
  std::shared_ptr<qkl::VirtualMainQueue> queue_ = std::make_shared<qkl::VirtualMainQueue>();
  std::shared_ptr<qkl::FakeAudioOutput> output_ = std::make_shared<qkl::FakeAudioOutput>();
  qkl::NotificationCenter center_;
  std::shared_ptr<qkl::AudioManager> manager_;
};

TEST_F(VoiceDownloadTest, ARemoteRecordingIsFetchedConvertedAndPlayed) {
  const std::string url = upload("voice_1.amr", qkl::test::encodeToneFile(MR122, 440, 50));
  auto player = std::make_shared<AudioPlayer>(manager_);
  player->setUrl(url);
  player->play();
  // queue_ has not been driven since play(), so the state is read before settle() can deliver any
  // result.
  EXPECT_EQ(player->playState().value(), AudioPlayer::kDownloading);

  EXPECT_EQ(settle(*player), AudioPlayer::kPlaying);
  EXPECT_TRUE(std::filesystem::exists(manager_->downloads().downloadFile(url)));
  ASSERT_TRUE(output_->playingPath());
  // 50 frames of 20 ms are one second: 50 x 160 samples x 2 bytes = 16000 bytes of sound behind a
  // 44-byte WAV header.
  EXPECT_EQ(std::filesystem::file_size(*output_->playingPath()), 44u + 16000u);
}

TEST_F(VoiceDownloadTest, AMissingRecordingEndsInStateTwo) {
  // A successful upload first shows that the bucket and the credentials work, which leaves the
  // unknown key as the reason for the failure below.
  upload("voice_2.amr", qkl::test::encodeToneFile(MR122, 440, 5));
  auto player = std::make_shared<AudioPlayer>(manager_);
  const std::string url = qkl::ObjectStorageClient(config_, http_).objectUrl("images", "no_such_voice.amr");
  player->setUrl(url);
  player->play();
  EXPECT_EQ(settle(*player), AudioPlayer::kDownloadFailed);
  EXPECT_FALSE(std::filesystem::exists(manager_->downloads().downloadFile(url)));
  // A failed download must stop before the output: no path was ever opened.
  EXPECT_TRUE(output_->openedPaths().empty());
}

}  // namespace
