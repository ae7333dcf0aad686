/*
 * Drives voice players through download, conversion and playback with a fake HTTP client, a
 * virtual main queue and a fake audio output. Players made by a test share one manager, which owns
 * the download session and decides which of them plays. A remote voice needs a reply enqueued and
 * the queue run until idle before its state moves on, while a local file starts inside play(). The
 * tests read the outcome from the play state, the files on disk, the paths the output opened and
 * the notifications posted on the shared center.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AmrFixtures.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Uuid.h"
#include "foundation/VirtualMainQueue.h"
#include "media/AudioManager.h"
#include "media/AudioPlayer.h"
#include "platform/FakeAudioOutput.h"
#include "platform/FakeHttpClient.h"
#include "platform/NullAudioOutput.h"

namespace qkl {
namespace {

constexpr const char* kVoiceUrl = "http://voice.test/r/1.amr";
// A digest of the whole URL followed by the extension from its path; the tests below compare it
// with the file stored on disk.
constexpr const char* kVoiceFile = "c39d3a73a60b2b046d83d30b088505b6.amr";
constexpr const char* kOtherUrl = "http://voice.test/r/2.wav";

class AudioPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    documents_ = std::filesystem::temp_directory_path() / ("qkl-voice-" + lowercaseUuidString());
    std::filesystem::create_directories(documents_);
    manager_ = makeManager(output_);
    // Records the state the watched player has at the moment of the notification, which shows
    // whether the notification or the state change comes first. With no player watched it records
    // -1.
    stoppedObserver_ = center_.addObserver(kPlayerDidStoppedNotification, [this](const Notification&) {
      stoppedStates_.push_back(watched_ ? watched_->playState().value() : -1);
    });
  }
  void TearDown() override {
    // The callback captures the fixture and writes to stoppedStates_, the last member and so the
    // first to be destroyed. Disposing here ends it while both still exist.
    stoppedObserver_.dispose();
    std::filesystem::remove_all(documents_);
  }

  // A second manager made in the same test shares the folder, HTTP client, queue and center with
  // the first, and differs in its output and its download session.
  std::shared_ptr<AudioManager> makeManager(std::shared_ptr<AudioOutput> output) {
    auto downloads = std::make_shared<AudioDownloadSession>(http_, queue_, documents_);
    return std::make_shared<AudioManager>(std::move(output), downloads, AudioAmrUtil(documents_), center_);
  }

  // setUrl binds the player to its voice, and a voice already being fetched or played shows in the
  // state straight away.
  std::shared_ptr<AudioPlayer> player(const std::string& url) {
    auto p = std::make_shared<AudioPlayer>(manager_);
    p->setUrl(url);
    return p;
  }

  std::filesystem::path writeLocal(const std::string& name, const Bytes& bytes) {
    const auto path = documents_ / name;
    test::writeBytes(path, bytes);
    return path;
  }

  // Ten frames, 0.2 seconds: a real recording, since the conversion has to succeed before anything
  // plays.
  static Bytes amrVoice() { return test::encodeToneFile(MR122, 440, 10); }

  std::filesystem::path documents_;
  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<FakeHttpClient> http_ = std::make_shared<FakeHttpClient>();
  std::shared_ptr<FakeAudioOutput> output_ = std::make_shared<FakeAudioOutput>();
  NotificationCenter center_;
  std::shared_ptr<AudioManager> manager_;
  Disposable stoppedObserver_;
  std::shared_ptr<AudioPlayer> watched_;  // whose state the "PlayerDidStopped" observer records
  std::vector<int64_t> stoppedStates_;
};

TEST_F(AudioPlayerTest, RemoteVoiceDownloadsOnceConvertsPlaysAndStopsAtItsEnd) {
  auto voice = player(kVoiceUrl);
  watched_ = voice;
  http_->enqueue(FakeHttpClient::reply(200, amrVoice()));
  voice->play();
  // Although the reply is already enqueued, it is delivered by the queue, so the downloading state
  // can be seen here.
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kDownloading);
  ASSERT_EQ(http_->requests().size(), 1u);
  EXPECT_EQ(http_->requests()[0].request.method, HttpMethod::kGet);
  EXPECT_EQ(http_->requests()[0].request.url, kVoiceUrl);
  EXPECT_TRUE(voice->isDownloading(kVoiceUrl));

  queue_->runUntilIdle();
  EXPECT_FALSE(voice->isDownloading(kVoiceUrl));
  EXPECT_TRUE(std::filesystem::exists(documents_ / "AudioDownload" / kVoiceFile));
  ASSERT_TRUE(output_->playingPath());
  EXPECT_EQ(output_->playingPath()->parent_path(), documents_ / "AudioConvert");
  EXPECT_EQ(output_->playingVolume(), 1.0f);
  // The audio session was activated once and not released in the meantime.
  EXPECT_EQ(output_->sessionChanges(), std::vector<bool>{true});
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kPlaying);
  EXPECT_TRUE(manager_->isPlaying());

  // The notification comes while the state still reads "playing"; then the state drops.
  ASSERT_TRUE(output_->finishPlaying(true));
  EXPECT_EQ(stoppedStates_, std::vector<int64_t>{AudioPlayer::kPlaying});
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kStopped);
  EXPECT_FALSE(manager_->isPlaying());

  // Played again from the download folder, without the network.
  voice->play();
  // No run of the queue is needed this time: the stored file is found and played within the call.
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kPlaying);
  EXPECT_EQ(http_->requests().size(), 1u);
}

TEST_F(AudioPlayerTest, FailedDownloadsEndInStateTwoAndStoreNothing) {
  auto voice = player(kVoiceUrl);
  http_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
  voice->play();
  queue_->runUntilIdle();
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kDownloadFailed);

  // A 404 carries a body too. It must not be stored as the voice, or the next play would take it
  // from the folder.
  http_->enqueue(FakeHttpClient::reply(404, "not here"));
  voice->play();
  queue_->runUntilIdle();
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kDownloadFailed);
  EXPECT_FALSE(std::filesystem::exists(documents_ / "AudioDownload" / kVoiceFile));
  EXPECT_TRUE(output_->openedPaths().empty());
}

// The reply is enqueued late on purpose: until then the request stays open, and players bound
// meanwhile have a download to join.
TEST_F(AudioPlayerTest, PlayersOfOneVoiceShareItsDownloadAndPlayback) {
  auto first = player(kVoiceUrl);
  first->play();
  // A row built again while the voice is fetched waits for the same download.
  auto second = player(kVoiceUrl);
  EXPECT_EQ(second->playState().value(), AudioPlayer::kDownloading);
  // Asking for the same URL again joins the open request; the count stays at one.
  second->startDownload(kVoiceUrl);
  EXPECT_EQ(http_->requests().size(), 1u);

  http_->enqueue(FakeHttpClient::reply(200, amrVoice()));
  queue_->runUntilIdle();
  EXPECT_EQ(first->playState().value(), AudioPlayer::kPlaying);

  // Bound anew while it plays: state 3 at once, and the manager's reports go to the new one.
  auto third = player(kVoiceUrl);
  EXPECT_EQ(third->playState().value(), AudioPlayer::kPlaying);
  watched_ = third;
  output_->finishPlaying(true);
  // Several players are bound to the voice, yet its end is announced once.
  EXPECT_EQ(stoppedStates_.size(), 1u);
  EXPECT_EQ(third->playState().value(), AudioPlayer::kStopped);

  // After a stop the manager still knows the item, but nothing plays or downloads: state 0.
  EXPECT_EQ(player(kVoiceUrl)->playState().value(), AudioPlayer::kStopped);
}

TEST_F(AudioPlayerTest, StartingAnotherVoiceStopsTheFirstWithOneNotification) {
  // A hundred equal bytes are no real WAV. That is enough here, because .wav files go to the
  // output unconverted and the fake one accepts them.
  auto first = player("file://" + writeLocal("one.wav", Bytes(100, 1)).string());
  auto second = player("file://" + writeLocal("two.wav", Bytes(100, 2)).string());
  watched_ = first;
  first->play();
  ASSERT_EQ(first->playState().value(), AudioPlayer::kPlaying);

  second->play();
  // One entry, and it reads "playing": the switch announces the stop before the first player's
  // state drops.
  EXPECT_EQ(stoppedStates_, std::vector<int64_t>{AudioPlayer::kPlaying});
  EXPECT_EQ(first->playState().value(), AudioPlayer::kStopped);
  EXPECT_EQ(second->playState().value(), AudioPlayer::kPlaying);
  EXPECT_EQ(output_->playingPath(), documents_ / "two.wav");
}

TEST_F(AudioPlayerTest, AVoiceAskedForMeanwhileKeepsTheDownloadedFileButDoesNotPlayIt) {
  auto waiting = player(kVoiceUrl);
  waiting->play();
  auto local = player("file://" + writeLocal("local.wav", Bytes(100, 1)).string());
  local->play();
  // The waiting player gives up its turn at once, while its request is still open.
  EXPECT_EQ(waiting->playState().value(), AudioPlayer::kStopped);

  http_->enqueue(FakeHttpClient::reply(200, amrVoice()));
  queue_->runUntilIdle();
  // The finished download is still worth keeping: a later play finds it without the network. It
  // must not take the output away from the local voice, though.
  EXPECT_TRUE(std::filesystem::exists(documents_ / "AudioDownload" / kVoiceFile));
  EXPECT_EQ(waiting->playState().value(), AudioPlayer::kStopped);
  EXPECT_EQ(output_->playingPath(), documents_ / "local.wav");
  EXPECT_EQ(local->playState().value(), AudioPlayer::kPlaying);
}

TEST_F(AudioPlayerTest, ResigningActiveOrAnInterruptionStopsPlayback) {
  auto voice = player("file://" + writeLocal("a.wav", Bytes(100, 1)).string());
  watched_ = voice;
  voice->play();
  // The manager listens on the center it was given, so posting there stands in for the app losing
  // focus.
  center_.post(kApplicationWillResignActiveNotification);
  EXPECT_EQ(stoppedStates_.size(), 1u);
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kStopped);
  EXPECT_FALSE(output_->playingPath());
  center_.post(kApplicationWillResignActiveNotification);  // nothing plays: nothing posted
  EXPECT_EQ(stoppedStates_.size(), 1u);

  voice->play();
  ASSERT_TRUE(output_->beginInterruption());
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kStopped);
  // The two plays give the two activations. The stop on resigning active added no entry; the
  // interruption is what released the session.
  EXPECT_EQ(output_->sessionChanges(), (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(output_->playingPath());  // never resumed
  EXPECT_EQ(stoppedStates_.size(), 2u);
}

TEST_F(AudioPlayerTest, FilesThatCannotBePlayedEndInStateZeroAtOnce) {
  // No audio device: an error at once, never a wait.
  manager_ = makeManager(std::make_shared<NullAudioOutput>());
  auto voice = player("file://" + writeLocal("a.wav", Bytes(100, 1)).string());
  voice->play();
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kStopped);
  EXPECT_FALSE(manager_->isPlaying());
  // No work is left on the queue, so the stop is final and does not depend on a later callback.
  EXPECT_EQ(queue_->pendingCount(), 0u);

  manager_ = makeManager(output_);
  // A recording that does not convert is not handed to the output.
  auto broken = player("file://" + writeLocal("broken.amr", toBytes("#!AMR\nxx")).string());
  broken->play();
  EXPECT_EQ(broken->playState().value(), AudioPlayer::kStopped);
  // Holds for the whole test so far, because the first manager had an output of its own.
  EXPECT_TRUE(output_->openedPaths().empty());

  // A file gone before it plays is reported, not left in state 3.
  auto gone = std::make_shared<AudioPlayer>(manager_);
  gone->setUrl("file:///nonexistent/voice.wav");
  // Binding to a missing file raises no error; the failure shows when it is played.
  gone->play();
  EXPECT_EQ(gone->playState().value(), AudioPlayer::kStopped);

  // The output refuses the file.
  output_->failNextOpen(Error{kAudioOutputErrorDomain, kAudioOutputErrorCannotOpen, "bad", {}});
  auto refused = player("file://" + writeLocal("b.wav", Bytes(100, 1)).string());
  refused->play();
  EXPECT_EQ(refused->playState().value(), AudioPlayer::kStopped);
  EXPECT_FALSE(manager_->isPlaying());
}

TEST_F(AudioPlayerTest, OnlyTheLowerCaseAmrExtensionIsConverted) {
  const Bytes amr = amrVoice();
  auto lower = player("file://" + writeLocal("v.amr", amr).string());
  lower->play();
  ASSERT_TRUE(output_->playingPath());
  EXPECT_EQ(output_->playingPath()->extension(), ".wav");

  // The file is first written with a literal "%20" in its name, then renamed to have a space.
  // Playback can find it only by decoding the URL's escapes.
  auto upper = player("file://" + writeLocal("V%20X.AMR", amr).string());
  upper->setUrl("file://" + (documents_ / "V%20X.AMR").string());
  std::filesystem::rename(documents_ / "V%20X.AMR", documents_ / "V X.AMR");
  upper->play();
  // The bytes are AMR, but the extension in capitals sends the file to the output as it is,
  // without a WAV being made.
  EXPECT_EQ(output_->playingPath(), documents_ / "V X.AMR");
}

TEST_F(AudioPlayerTest, DownloadFilesAreNamedByTheRequestedUrl) {
  AudioDownloadSession& downloads = manager_->downloads();
  EXPECT_EQ(downloads.downloadFile(kVoiceUrl), documents_ / "AudioDownload" / kVoiceFile);
  // The query counts towards the digest, so this name differs from the one above. The extension
  // comes from the path: "amr", not the "b" after the last dot.
  EXPECT_EQ(downloads.downloadFile("http://voice.test/r/1.amr?sig=a.b"),
            documents_ / "AudioDownload" / "3387898e7d58081590a6e35184010347.amr");
  // With no path there is no extension; the ".test" of the host is not taken for one.
  EXPECT_EQ(downloads.downloadFile("http://voice.test").extension(), "");

  // Redirected: stored under the address asked for, so the next play finds it.
  auto voice = player(kOtherUrl);
  auto redirected = FakeHttpClient::reply(200, Bytes(100, 1));
  redirected.response.url = "http://cdn.voice.test/elsewhere.wav";
  http_->enqueue(redirected);
  voice->play();
  queue_->runUntilIdle();
  EXPECT_TRUE(std::filesystem::exists(downloads.downloadFile(kOtherUrl)));
  EXPECT_EQ(voice->playState().value(), AudioPlayer::kPlaying);

  EXPECT_TRUE(downloads.cleanCache());
  // The whole folder goes, not just the files in it.
  EXPECT_FALSE(std::filesystem::exists(documents_ / "AudioDownload"));
}

TEST_F(AudioPlayerTest, DownloadsOutliveTheirPlayerButNotTheirSession) {
  // A row that goes away while its voice is fetched: the file is still stored, nothing plays.
  auto voice = player(kVoiceUrl);
  voice->play();
  // Drops the last reference to the player. The download belongs to the manager's session, so it
  // carries on.
  voice.reset();
  http_->enqueue(FakeHttpClient::reply(200, amrVoice()));
  queue_->runUntilIdle();
  EXPECT_TRUE(std::filesystem::exists(documents_ / "AudioDownload" / kVoiceFile));
  EXPECT_TRUE(output_->openedPaths().empty());

  // A session that goes away cancels what it still fetches; no completion follows.
  auto session = std::make_unique<AudioDownloadSession>(http_, queue_, documents_);
  bool completed = false;
  // The callback refers to a local variable, so a completion after the session's end would show up
  // in it.
  session->downloadTaskWithUrl(kOtherUrl, [&](std::optional<Error>, std::filesystem::path) { completed = true; });
  EXPECT_EQ(session->downloadTasks(), std::vector<std::string>{kOtherUrl});
  EXPECT_EQ(http_->pendingCount(), 1u);
  session.reset();
  EXPECT_EQ(http_->pendingCount(), 0u);
  // Runs whatever is still queued, to catch a completion that was merely postponed.
  queue_->runUntilIdle();
  EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace qkl
