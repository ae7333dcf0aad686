/*
 * Times turning one minute of AMR narrowband audio into WAV in three ways: in memory, file to
 * file, and by an ffmpeg process. One clip, encoded on first use and kept for the process, feeds
 * them all; the two file benchmarks read it from a shared temporary folder. Each benchmark fetches
 * its input before its timed loop, so encoding and setup stay out of the figures.
 */
#include <benchmark/benchmark.h>
#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/AudioAmrUtil.h"

namespace {

// 60 s of a gliding tone at 12.2 kbit/s, the rate phones record voice at.
const qkl::Bytes& minuteOfSpeech() {
  static const qkl::Bytes file = [] {
    qkl::Bytes out = qkl::toBytes("#!AMR\n");
    void* encoder = Encoder_Interface_init(0);
    int16_t speech[160];
    // 3000 frames of 160 samples at 8000 Hz make 480,000 samples, or 60 s.
    for (int f = 0; f < 3000; ++f) {
      for (int i = 0; i < 160; ++i) {
        const double t = (f * 160 + i) / 8000.0;
        // The phase grows with t squared, so the pitch is 200 + 40t Hz: 200 at the start, 2600 at
        // the end, below the 4000 Hz limit of this sample rate.
        speech[i] = static_cast<int16_t>(6000 * std::sin(2 * 3.14159265358979 * (200 + 20 * t) * t));
      }
      uint8_t frame[64];
      const int size = Encoder_Interface_Encode(encoder, MR122, speech, frame, 0);
      out.insert(out.end(), frame, frame + size);
    }
    Encoder_Interface_exit(encoder);
    return out;
  }();
  return file;
}

std::filesystem::path benchFolder() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "qkl-amr-bench";
    std::filesystem::create_directories(d);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // folder is returned.
    std::ofstream(d / "x.amr", std::ios::binary)
        .write(reinterpret_cast<const char*>(minuteOfSpeech().data()),
               static_cast<std::streamsize>(minuteOfSpeech().size()));
    return d;
  }();
  return dir;
}

void BM_AmrDataToWave_60s(benchmark::State& state) {
  const qkl::Bytes& amr = minuteOfSpeech();
  for (auto _ : state) {
    auto wave = qkl::AudioAmrUtil::amrDataToWave(amr);
    benchmark::DoNotOptimize(wave);
  }
  // Throughput counts the compressed AMR bytes read, not the larger WAV produced.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * amr.size()));
}
BENCHMARK(BM_AmrDataToWave_60s)->Unit(benchmark::kMillisecond);

// The whole file step the player takes: read, convert, write the WAV atomically.
void BM_DecodeAmrToWaveFile_60s(benchmark::State& state) {
  const std::filesystem::path dir = benchFolder();
  const qkl::AudioAmrUtil util(dir);
  for (auto _ : state) {
    auto wav = util.decodeAmrToWave(dir / "x.amr");
    if (!wav) state.SkipWithError("conversion failed");
  }
}
BENCHMARK(BM_DecodeAmrToWaveFile_60s)->Unit(benchmark::kMillisecond)->UseRealTime();

// The measuring peer: ffmpeg on the same file (process start included, as a user would run it).
void BM_Ffmpeg_60s(benchmark::State& state) {
  if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const std::filesystem::path dir = benchFolder();
  // -y lets each iteration overwrite the previous ffmpeg.wav.
  const std::string command = "ffmpeg -nostdin -loglevel error -y -i '" + (dir / "x.amr").string() + "' '" +
                              (dir / "ffmpeg.wav").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
}
// ffmpeg works in a child process, whose CPU time this process's clock misses, hence wall time.
BENCHMARK(BM_Ffmpeg_60s)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
