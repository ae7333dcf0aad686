/*
 * Feeds recordings built by the fixture encoder to the AMR converter and checks the WAV that comes
 * out, or the error code when none does. The first tests work on bytes in memory: they look at
 * header fields, samples and block counts, then at streams with stray, cut or foreign data and at
 * 3GP files. The tests on the fixture class go through real files in a temporary folder and check
 * where the WAV lands, when it is replaced and what a failure leaves behind. Sizes are worked out
 * by hand from 320 bytes of PCM per 20 ms frame plus a 44-byte header.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "AmrFixtures.h"
#include "foundation/Uuid.h"
#include "media/AudioAmrUtil.h"
#include "platform/AtomicFile.h"

namespace qkl {
namespace {

using test::amrFile;
using test::amrMagic;
using test::encodeToneFile;
using test::encodeToneFrames;
using test::readLittleEndian;
using test::threeGpFile;

constexpr size_t kHeader = AudioAmrUtil::kWavHeaderSize;

// Rounds down, so a partial block at the end goes unseen; the exact file sizes are checked
// elsewhere. A 16044-byte wave gives (16044 - 44) / 320 = 50. The wave must be at least as long as
// the header, since the unsigned subtraction would wrap.
size_t frameCount(const Bytes& wave) { return (wave.size() - kHeader) / AudioAmrUtil::kPcmBlockSize; }

// The cast restores the sign: the bytes FF FF read as 65535 and become -1. The index counts
// samples after the header, not bytes.
int16_t sampleAt(const Bytes& wave, size_t index) {
  return static_cast<int16_t>(readLittleEndian(wave, kHeader + 2 * index, 2));
}

std::optional<Bytes> convert(const Bytes& data, Error* error = nullptr) {
  return AudioAmrUtil::amrDataToWave(data, error);
}

// 50 frames of 20 ms make one second: 50 * 320 = 16000 bytes of samples, 16044 with the header.
// The RIFF size leaves out its own first 8 bytes, hence 16036.
TEST(AmrConversion, OneSecondToneRoundTripsIntoAStandardWav) {
  Error error;
  std::optional<Bytes> wave = convert(encodeToneFile(MR122, 440, 50), &error);
  ASSERT_TRUE(wave) << error.reason;
  ASSERT_EQ(wave->size(), 16044u);
  EXPECT_EQ(toString(ByteView(*wave).subspan(0, 4)), "RIFF");
  EXPECT_EQ(readLittleEndian(*wave, 4, 4), 16036u);
  EXPECT_EQ(toString(ByteView(*wave).subspan(8, 8)), "WAVEfmt ");
  // The format chunk: 16 bytes long, format 1 (plain PCM), one channel, 8000 samples a second. The
  // rest follows from 16-bit mono: 2 bytes a sample and 8000 * 2 = 16000 bytes a second.
  EXPECT_EQ(readLittleEndian(*wave, 16, 4), 16u);
  EXPECT_EQ(readLittleEndian(*wave, 20, 2), 1u);
  EXPECT_EQ(readLittleEndian(*wave, 22, 2), 1u);
  EXPECT_EQ(readLittleEndian(*wave, 24, 4), 8000u);
  EXPECT_EQ(readLittleEndian(*wave, 28, 4), 16000u);
  EXPECT_EQ(readLittleEndian(*wave, 32, 2), 2u);
  EXPECT_EQ(readLittleEndian(*wave, 34, 2), 16u);
  EXPECT_EQ(toString(ByteView(*wave).subspan(36, 4)), "data");
  EXPECT_EQ(readLittleEndian(*wave, 40, 4), 16000u);

  // The tone comes back: loud, and at its pitch (440 Hz crosses zero 880 times a second),
  // measured over the second half, after the codec has settled.
  size_t crossings = 0;
  double energy = 0;
  // Half a second of samples, so 880 crossings a second come to about 440 here. Starting at 4000
  // also keeps i - 1 inside the samples.
  for (size_t i = 4000; i < 8000; ++i) {
    const int16_t s = sampleAt(*wave, i);
    energy += double(s) * s;
    // Zero counts as positive, so a wave that passes through an exact 0 is counted once, not
    // twice.
    if ((sampleAt(*wave, i - 1) < 0) != (s < 0)) ++crossings;
  }
  // The root mean square of the 4000 samples; silence or a badly damped tone would have the right
  // length and still fail here.
  EXPECT_GT(std::sqrt(energy / 4000), 2000.0);
  EXPECT_NEAR(static_cast<double>(crossings), 440.0, 30.0);
}

// The sizes include the header byte: 12.2 kbit/s over 20 ms is 244 bits, which fill 31 bytes, and
// the header makes 32. The mode number doubles as the index into the table.
TEST(AmrConversion, EverySpeechFrameTypeHasItsSizeAndDecodesToTheLastFrame) {
  const size_t sizes[8] = {13, 14, 16, 18, 20, 21, 27, 32};
  for (int mode = MR475; mode <= MR122; ++mode) {
    SCOPED_TRACE(mode);
    std::vector<Bytes> frames = encodeToneFrames(static_cast<Mode>(mode), 300, 10);
    ASSERT_EQ(frames[0].size(), sizes[mode]);
    EXPECT_EQ(AudioAmrUtil::amrFrameSize(frames[0][0]), sizes[mode]);
    std::optional<Bytes> wave = convert(amrFile(frames));
    ASSERT_TRUE(wave);
    EXPECT_EQ(frameCount(*wave), 10u);  // the frame that ends the file is decoded too
  }
}

TEST(AmrConversion, StreamsStartingWithAFrameTypeWithoutSpeechAreRefused) {
  for (unsigned type = 8; type <= 15; ++type) {
    SCOPED_TRACE(type);
    Bytes data = amrMagic();
    // The frame type sits in bits 3 to 6 of the header byte and 0x04 is the quality bit, so type 8
    // gives 0x44 and type 15 gives 0x7C. The 40 bytes that follow exceed the largest speech frame,
    // so a lack of data is not what causes the refusal.
    data.push_back(static_cast<uint8_t>(type << 3 | 0x04));
    data.insert(data.end(), 40, 0x00);
    Error error;
    EXPECT_FALSE(convert(data, &error));
    EXPECT_EQ(error.code, kAudioErrorDamaged);
  }
  // A real DTX recording of silence begins with such frames.
  std::vector<Bytes> silence = encodeToneFrames(MR122, 0, 40, 0, true);
  // Drops whatever speech frames the encoder emits first, so that the stream begins with a frame
  // whose size is reported as 0.
  auto noSpeech = std::find_if(silence.begin(), silence.end(),
                               [](const Bytes& f) { return AudioAmrUtil::amrFrameSize(f[0]) == 0; });
  ASSERT_NE(noSpeech, silence.end());
  EXPECT_FALSE(convert(amrFile(std::vector<Bytes>(noSpeech, silence.end()))));
}

// The header byte of the first frame, 0x3C for MR122, sets what counts as a frame. None of the
// inserted bytes equals it, so they are skipped one way or another and add no block to the output:
// 6 frames in, 6 out.
TEST(AmrConversion, StrayBytesAndFramesOfAnotherTypeArePassedOver) {
  std::vector<Bytes> frames = encodeToneFrames(MR122, 440, 6);
  Bytes data = amrMagic();
  for (size_t i = 0; i < frames.size(); ++i) {
    data.insert(data.end(), frames[i].begin(), frames[i].end());
    if (i == 1) data.insert(data.end(), {0x00, 0x7C, 0x11});  // stray bytes
    if (i == 3) {  // a 4.75 kbit/s frame of zero bytes: another header byte
      data.push_back(0x04);
      // With the header byte this makes the 13 bytes of a whole 4.75 kbit/s frame. Zeros keep its
      // body from containing a byte that looks like an MR122 header.
      data.insert(data.end(), 12, 0x00);
    }
  }
  std::optional<Bytes> wave = convert(data);
  ASSERT_TRUE(wave);
  EXPECT_EQ(frameCount(*wave), 6u);
}

TEST(AmrConversion, TruncatedAndForeignDataGiveClearErrors) {
  const Bytes whole = encodeToneFile(MR122, 440, 50);
  struct Case {
    const char* name;
    Bytes data;
    int64_t code;  // 0: converts
    size_t frames;
  };
  // The first case keeps the 6 magic bytes, 29 whole frames of 32 bytes and 10 bytes of the next,
  // and the incomplete frame is dropped without an error. Without one whole frame the data counts
  // as damaged; without the full 6-byte magic it is not AMR at all.
  const Case cases[] = {
      {"cut inside frame 30", Bytes(whole.begin(), whole.begin() + 6 + 29 * 32 + 10), 0, 29},
      {"cut after the header byte", Bytes(whole.begin(), whole.begin() + 7), kAudioErrorDamaged, 0},
      {"magic only", amrMagic(), kAudioErrorDamaged, 0},
      {"five bytes", toBytes("#!AMR"), kAudioErrorNotAmr, 0},
      {"empty", Bytes(), kAudioErrorNotAmr, 0},
      {"text", toBytes("this is no recording at all, just some words"), kAudioErrorNotAmr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Error error;
    std::optional<Bytes> wave = convert(c.data, &error);
    if (c.code == 0) {
      ASSERT_TRUE(wave);
      EXPECT_EQ(frameCount(*wave), c.frames);
    } else {
      EXPECT_FALSE(wave);
      EXPECT_EQ(error.domain, kAudioErrorDomain);
      EXPECT_EQ(error.code, c.code);
    }
  }
}

// The payload comes back as a complete AMR file, magic included, so the ordinary conversion can
// take it from there. The 24 is the size of the leading ftyp box.
TEST(AmrConversion, ThreeGpFilesGiveUpTheirSecondBox) {
  std::vector<Bytes> frames = encodeToneFrames(MR795, 440, 20);
  const Bytes file = threeGpFile(frames, 24);

  std::optional<Bytes> stream = AudioAmrUtil::amr3gpPayload(file);
  ASSERT_TRUE(stream);
  EXPECT_EQ(*stream, amrFile(frames));
  std::optional<Bytes> wave = convert(file);
  ASSERT_TRUE(wave);
  EXPECT_EQ(frameCount(*wave), 20u);

  // The box after an ftyp of 16 bytes or less is read at offset 16.
  Bytes shortFtyp = threeGpFile(frames, 16);
  // Box sizes are big-endian, so this byte alone makes the ftyp claim 8 bytes while the next box
  // stays at offset 16.
  shortFtyp[3] = 8;
  EXPECT_EQ(AudioAmrUtil::amr3gpPayload(shortFtyp), amrFile(frames));
}

TEST(AmrConversion, HostileOrShort3GpFilesAreRefusedWithoutReadingOutside) {
  std::vector<Bytes> frames = encodeToneFrames(MR122, 440, 5);
  // At 49 bytes the data is not taken for a 3GP file, so the code is the one for foreign data
  // rather than for damage.
  Bytes fortyNine = threeGpFile(frames, 24);
  fortyNine.resize(49);
  Bytes hugeFtyp = threeGpFile(frames, 24);
  // The declared size becomes 0xFFFFFF18, which puts the second box far beyond the end of the
  // file.
  hugeFtyp[0] = hugeFtyp[1] = hugeFtyp[2] = 0xFF;
  struct Case {
    const char* name;
    Bytes data;
    int64_t code;
  };
  // After the ftyp come 8 bytes of box header, 5 * 32 bytes of frames and a 16-byte moov box. A
  // declared size of 5 * 32 + 8 + 16 + 1 therefore overshoots the file by a single byte.
  const Case cases[] = {
      {"49 bytes", fortyNine, kAudioErrorNotAmr},
      {"box past the end", threeGpFile(frames, 24, 0xFFFFFFFFu), kAudioErrorDamaged},
      {"box just past the end", threeGpFile(frames, 24, 5 * 32 + 8 + 16 + 1), kAudioErrorDamaged},
      {"box smaller than its header", threeGpFile(frames, 24, 7), kAudioErrorDamaged},
      {"ftyp past the end", hugeFtyp, kAudioErrorDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Error error;
    EXPECT_FALSE(convert(c.data, &error));
    EXPECT_EQ(error.code, c.code);
  }
  // A box that ends exactly at the end of the file is whole.
  Bytes exact = threeGpFile(frames, 24);
  exact.resize(exact.size() - 16);  // drop the moov box
  EXPECT_TRUE(convert(exact));
}

// Each test gets its own folder, named with a fresh UUID so that parallel runs do not meet. The
// subfolders a and b let two recordings carry the same file name.
class AmrFileConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    documents_ = std::filesystem::temp_directory_path() / ("qkl-amr-" + lowercaseUuidString());
    std::filesystem::create_directories(documents_ / "a");
    std::filesystem::create_directories(documents_ / "b");
  }
  void TearDown() override { std::filesystem::remove_all(documents_); }

  std::filesystem::path documents_;
};

TEST_F(AmrFileConversion, WavGoesToTheConversionFolderUnderTheDigestOfTheFileName) {
  AudioAmrUtil util(documents_);
  const auto amr = documents_ / "a" / "voice.amr";
  test::writeBytes(amr, encodeToneFile(MR122, 440, 50));
  EXPECT_FALSE(util.convertedWaveFromAmr(amr));

  std::optional<std::filesystem::path> wav = util.decodeAmrToWave(amr);
  ASSERT_TRUE(wav);
  // The name depends on "voice.amr" alone, not on the folder, as the second recording below shows.
  EXPECT_EQ(*wav, documents_ / "AudioConvert" / "e31bba5f8812bc25804f7dc6682f28eb.wav");
  EXPECT_EQ(std::filesystem::file_size(*wav), 16044u);
  EXPECT_EQ(util.convertedWaveFromAmr(amr), wav);
  // Another folder, same name: the same WAV, replaced by the new conversion.
  const auto other = documents_ / "b" / "voice.amr";
  test::writeBytes(other, encodeToneFile(MR122, 440, 10));
  // The lookup goes by name: it already finds the WAV made from the other folder's recording,
  // before this one has been converted.
  EXPECT_EQ(util.convertedWaveFromAmr(other), wav);
  EXPECT_EQ(util.decodeAmrToWave(other), wav);
  EXPECT_EQ(std::filesystem::file_size(*wav), 44u + 3200u);

  EXPECT_TRUE(util.cleanCache());
  EXPECT_FALSE(std::filesystem::exists(documents_ / "AudioConvert"));
  // The folder is gone by now, and cleaning reports false when there is nothing to remove.
  EXPECT_FALSE(util.cleanCache());
}

TEST_F(AmrFileConversion, FailedConversionReportsAndLeavesNoWav) {
  AudioAmrUtil util(documents_);
  const auto amr = documents_ / "a" / "voice.amr";
  test::writeBytes(amr, encodeToneFile(MR122, 440, 5));
  // Leaves a good WAV behind, so that the failure below has an old result to remove.
  ASSERT_TRUE(util.decodeAmrToWave(amr));

  test::writeBytes(amr, amrMagic());  // no frame
  Error error;
  EXPECT_FALSE(util.decodeAmrToWave(amr, &error));
  EXPECT_EQ(error.code, kAudioErrorDamaged);
  EXPECT_FALSE(util.convertedWaveFromAmr(amr));
  // An empty folder also rules out a half-written or temporary file under another name.
  EXPECT_TRUE(std::filesystem::is_empty(documents_ / "AudioConvert"));

  EXPECT_FALSE(util.decodeAmrToWave(documents_ / "missing.amr", &error));
  EXPECT_EQ(error.code, kAudioErrorFile);
  EXPECT_FALSE(util.decodeAmrToWave({}, &error));

  const auto huge = documents_ / "a" / "huge.amr";
  test::writeBytes(huge, amrMagic());
  // Grows the file to one byte over the limit. Its magic is valid, so the size alone decides the
  // error.
  std::filesystem::resize_file(huge, AudioAmrUtil::kMaxAmrSize + 1);
  EXPECT_FALSE(util.decodeAmrToWave(huge, &error));
  EXPECT_EQ(error.code, kAudioErrorTooLarge);
}

}  // namespace
}  // namespace qkl
