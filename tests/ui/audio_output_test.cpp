#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "foundation/Uuid.h"
#include "ui/QtAudioOutput.h"

namespace qkl {
namespace {

// How a playback ended, as its delegate heard it.
struct Outcome : AudioPlaybackDelegate {
  std::optional<bool> finished;
  std::optional<Error> error;
  int calls = 0;
  void audioPlaybackDidFinish(bool successfully) override { finished = successfully, ++calls; }
  void audioPlaybackDecodeErrorDidOccur(const Error& e) override { error = e, ++calls; }
  void audioPlaybackBeginInterruption() override { ++calls; }
  void audioPlaybackEndInterruption() override { ++calls; }
};

void putLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// 8 kHz, 16-bit mono silence: what the AMR converter writes.
std::string waveOfSilence(uint32_t samples) {
  std::string out = "RIFF";
  putLE(out, 36 + 2 * samples, 4);
  out += "WAVEfmt ";
  putLE(out, 16, 4);
  putLE(out, 1, 2);
  putLE(out, 1, 2);
  putLE(out, 8000, 4);
  putLE(out, 16000, 4);
  putLE(out, 2, 2);
  putLE(out, 16, 2);
  out += "data";
  putLE(out, 2 * samples, 4);
  out.append(2 * samples, '\0');
  return out;
}

class QtAudioOutputTest : public ::testing::Test {
 protected:
  QtAudioOutputTest() { test::application(); }
  void SetUp() override { std::filesystem::create_directories(folder_); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Opens and plays `path`; returns once the open or start failed or the delegate heard the end.
  // A device that plays nothing must still end within the time-out: this waits at most twice it.
  Outcome playToEnd(const std::filesystem::path& path, std::optional<Error>* openOrStartError) {
    Outcome outcome;
    Error error;
    std::unique_ptr<AudioPlayback> playback = output_.openFile(path, &error);
    if (!playback) {
      *openOrStartError = error;
      return outcome;
    }
    playback->setDelegate(&outcome);
    if (std::optional<Error> failed = playback->play()) {
      *openOrStartError = failed;
      return outcome;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.calls > 0; }, 2 * kTimeout.count()));
    playback->setDelegate(nullptr);
    return outcome;
  }

  static constexpr std::chrono::milliseconds kTimeout{1500};
  std::filesystem::path folder_ = std::filesystem::temp_directory_path() / ("qkl-audio-" + lowercaseUuidString());
  QtAudioOutput output_{kTimeout};
};

TEST_F(QtAudioOutputTest, MissingFileDoesNotOpen) {
  Error error;
  EXPECT_EQ(output_.openFile(folder_ / "none.wav", &error), nullptr);
  EXPECT_EQ(error.domain, kAudioOutputErrorDomain);
  EXPECT_EQ(error.code, kAudioOutputErrorCannotOpen);
}

// With a sound device the voice plays to its end; without one (CI) it reports an error. Either
// way it ends, and exactly one report comes.
TEST_F(QtAudioOutputTest, VoiceEndsInFinishOrErrorWithoutHanging) {
  std::optional<Error> early;
  const Outcome outcome = playToEnd(write("voice.wav", waveOfSilence(2400)), &early);
  if (early) {
    EXPECT_EQ(early->domain, kAudioOutputErrorDomain);
    EXPECT_EQ(outcome.calls, 0);
    return;
  }
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.finished.value_or(false) || outcome.error.has_value());
}

TEST_F(QtAudioOutputTest, UndecodableFileNeverFinishesSuccessfully) {
  std::optional<Error> early;
  const Outcome outcome = playToEnd(write("voice.wav", "#!AMR\nnot a wave file at all"), &early);
  if (early) {
    EXPECT_EQ(early->domain, kAudioOutputErrorDomain);
    return;
  }
  EXPECT_FALSE(outcome.finished.value_or(false));
  EXPECT_TRUE(outcome.error.has_value());
}

// The media player itself, with no device to play on: a voice still ends (played into nothing
// or with an error), and a file it cannot decode ends with an error.
TEST_F(QtAudioOutputTest, PlayerWithoutADeviceStillEnds) {
  output_.setOpensWithoutDevice(true);
  std::optional<Error> early;
  Outcome outcome = playToEnd(write("voice.wav", waveOfSilence(2400)), &early);
  if (!early) {
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.finished.value_or(false) || outcome.error.has_value());
  }
  early.reset();
  outcome = playToEnd(write("bad.wav", "#!AMR\nnot a wave file at all"), &early);
  if (!early) {
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.finished.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->domain, kAudioOutputErrorDomain);
  }
}

TEST_F(QtAudioOutputTest, StoppedPlaybackReportsNothing) {
  output_.setOpensWithoutDevice(true);
  Error error;
  std::unique_ptr<AudioPlayback> playback = output_.openFile(write("voice.wav", waveOfSilence(800)), &error);
  ASSERT_NE(playback, nullptr) << error.reason;
  Outcome outcome;
  playback->setDelegate(&outcome);
  (void)playback->play();
  playback->stop();
  QTest::qWait(static_cast<int>(2 * kTimeout.count()));
  EXPECT_EQ(outcome.calls, 0);
}

}  // namespace
}  // namespace qkl
