// ImageLoader and ImageView against a scripted HTTP client: caches, shared downloads, limits,
// bad data and the cancelled load of a reused view.

#include <gtest/gtest.h>

#include <QBuffer>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "UiTestSupport.h"
#include "platform/FakeHttpClient.h"
#include "ui/ImageLoader.h"
#include "ui/ImageView.h"

namespace qkl {
namespace {

// A loader is driven through a fake HTTP client that leaves a request pending until a reply is
// enqueued, so a test can look at the caches while a picture is still on its way. Callbacks for
// downloads and disk reads arrive through the event loop, which the tests run by waiting on a
// condition. Loaders within a test share the client and the cache folder but not their memory, so
// the client's request count, which adds up across them, tells a cache hit from a new download.
HttpBytes pngBytes(QColor color) {
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return HttpBytes(bytes.begin(), bytes.end());
}

// The process id in the folder name keeps test processes that run at the same time out of each
// other's cache.
class ImageLoaderTest : public ::testing::Test {
 protected:
  ImageLoaderTest()
      : folder_(std::filesystem::temp_directory_path() / ("qkl_images_" + std::to_string(getpid()))) {
    // A process that ended without reaching the destructor may have left files under the same id,
    // and these would turn expected downloads into disk hits.
    std::filesystem::remove_all(folder_);
  }
  ~ImageLoaderTest() override { std::filesystem::remove_all(folder_); }

  // Calling this again in one test gives a loader with empty memory over the same files and the
  // same request log.
  std::shared_ptr<ImageLoader> makeLoader(int maxConcurrent = 3) {
    ImageLoader::Options options;
    options.maxConcurrent = maxConcurrent;
    return std::make_shared<ImageLoader>(http_, folder_, options);
  }
  // Runs the event loop until `done` holds (at most 5 s).
  template <typename F>
  void waitFor(F done) {
    // Running out of time is not reported here: the wait just returns, and the caller's next
    // expectation has to notice.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }

  // Declared first, so the application exists before the other members are made and outlives them.
  test::ApplicationScope app_;
  std::shared_ptr<FakeHttpClient> http_ = std::make_shared<FakeHttpClient>();
  std::filesystem::path folder_;
  // Loads `url` to its end: from memory at once, or by a download answered with a picture.
  void fetch(ImageLoader& loader, const std::string& url) {
    bool done = false;
    auto load = loader.load(url, [&](const QImage&, const auto&) { done = true; });
    // A reply enqueued for a picture served from memory would stay in the queue and answer the
    // next request instead.
    if (done) return;
    // Counts exactly one pending request, so no other download may be unanswered when this is
    // called.
    waitFor([&] { return http_->pendingCount() == 1; });
    http_->enqueue(FakeHttpClient::reply(200, pngBytes(Qt::green)));
    waitFor([&] { return done; });
  }
};

// The request count is followed through three loaders: one download for two callers, still one
// after the memory and disk hits, and two once the emptied file forces a new fetch.
TEST_F(ImageLoaderTest, OneDownloadServesEveryCallerThenMemoryAndDiskServeLaterOnes) {
  auto loader = makeLoader();
  int served = 0;
  auto first = loader->load("http://img/a.png", [&](const QImage& image, const auto& error) {
    EXPECT_FALSE(error);
    EXPECT_EQ(image.size(), QSize(4, 3));
    ++served;
  });
  auto second = loader->load("http://img/a.png", [&](const QImage&, const auto&) { ++served; });
  // Both loads are made before the reply exists, so the second one has to join a download that is
  // still running.
  waitFor([&] { return http_->pendingCount() == 1; });
  http_->enqueue(FakeHttpClient::reply(200, pngBytes(Qt::red)));
  waitFor([&] { return served == 2; });
  EXPECT_EQ(http_->requests().size(), 1u) << "concurrent loads share a download";
  EXPECT_TRUE(std::filesystem::exists(loader->diskPath("http://img/a.png")));

  bool inline_ = false;
  // No events are processed between this call and the check, so the callback has to run inside
  // load() itself.
  loader->load("http://img/a.png", [&](const QImage& image, const auto&) { inline_ = !image.isNull(); });
  EXPECT_TRUE(inline_) << "a picture in memory is served at once";

  auto fresh = makeLoader();  // same disk folder, empty memory
  bool fromDisk = false;
  auto third = fresh->load("http://img/a.png", [&](const QImage& image, const auto&) { fromDisk = !image.isNull(); });
  waitFor([&] { return fromDisk; });
  EXPECT_EQ(http_->requests().size(), 1u);

  // Cache files are not flushed to disk: one a crash left empty is fetched again.
  std::filesystem::resize_file(loader->diskPath("http://img/a.png"), 0);
  // The earlier loaders still hold the picture in memory and would never look at the emptied file,
  // hence another new one.
  auto afterCrash = makeLoader();
  bool fetchedAgain = false;
  auto fourth = afterCrash->load("http://img/a.png", [&](const QImage& image, const auto& error) {
    EXPECT_FALSE(error);
    fetchedAgain = !image.isNull();
  });
  // A request going out at all shows that the empty file was not taken for a picture.
  waitFor([&] { return http_->pendingCount() == 1; });
  http_->enqueue(FakeHttpClient::reply(200, pngBytes(Qt::red)));
  waitFor([&] { return fetchedAgain; });
  EXPECT_EQ(http_->requests().size(), 2u);
  EXPECT_GT(std::filesystem::file_size(loader->diskPath("http://img/a.png")), 0u) << "and cached again";
}

TEST_F(ImageLoaderTest, BadRepliesAreErrorsAndNothingIsCached) {
  auto loader = makeLoader();
  std::vector<int64_t> codes;
  // An answer without an error is recorded as 0, which matches none of the codes expected below.
  auto record = [&](const QImage& image, const std::optional<Error>& error) {
    EXPECT_TRUE(image.isNull());
    codes.push_back(error ? error->code : 0);
  };
  // Both replies wait in the queue before the loads start. The checks count the codes instead of
  // tying each to an address, so it does not matter which download takes which reply.
  http_->enqueue(FakeHttpClient::reply(200, std::string("<html>not a picture</html>")));
  http_->enqueue(FakeHttpClient::reply(404, std::string("")));
  auto a = loader->load("http://img/garbage", record);
  auto b = loader->load("http://img/missing", record);
  // Issued last but expected first in the list: it needs no reply, while the other two finish only
  // once events are processed.
  auto c = loader->load("", record);
  waitFor([&] { return codes.size() == 3; });
  EXPECT_EQ(codes.front(), kURLErrorUnknown) << "an empty address fails at once";
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kImageErrorUndecodable), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kImageErrorBadStatus), 1);
  EXPECT_FALSE(std::filesystem::exists(loader->diskPath("http://img/garbage")));
  EXPECT_TRUE(loader->cachedImage("http://img/garbage").isNull());
}

TEST_F(ImageLoaderTest, DownloadsBeyondTheLimitWaitTheirTurn) {
  auto loader = makeLoader(2);
  int done = 0;
  std::vector<std::unique_ptr<ImageLoad>> loads;
  for (int i = 0; i < 4; ++i) {
    // Four different addresses, as equal ones would share a download and never reach the limit.
    loads.push_back(loader->load("http://img/" + std::to_string(i), [&](const QImage&, const auto&) { ++done; }));
  }
  waitFor([&] { return http_->pendingCount() == 2; });
  // One more turn of the event loop gives a wrongly started third download the chance to show up.
  QCoreApplication::processEvents();
  EXPECT_EQ(http_->requests().size(), 2u);
  EXPECT_EQ(loader->runningDownloads(), 2);
  // Two replies answer the pending requests; the other two stay queued for the downloads that
  // start when a place becomes free.
  for (int i = 0; i < 4; ++i) http_->enqueue(FakeHttpClient::reply(200, pngBytes(Qt::blue)));
  waitFor([&] { return done == 4; });
  EXPECT_EQ(http_->requests().size(), 4u);
  EXPECT_EQ(loader->runningDownloads(), 0);
}

// The memory keeps its capacity with the pictures on their way counted: a new picture's room is
// made, the one used longest ago dropped, before it is decoded.
TEST_F(ImageLoaderTest, MemoryMakesRoomForAPictureBeforeItArrives) {
  ImageLoader::Options options;
  // Pictures a and b fill the memory. With c on its way, b and c make two, so a has to go before c
  // is answered.
  options.memoryCapacity = 2;
  auto loader = std::make_shared<ImageLoader>(http_, folder_, options);
  fetch(*loader, "http://img/a.png");
  fetch(*loader, "http://img/b.png");
  bool arrived = false;
  auto third = loader->load("http://img/c.png", [&](const QImage&, const auto&) { arrived = true; });
  waitFor([&] { return http_->pendingCount() == 1; });
  EXPECT_TRUE(loader->cachedImage("http://img/a.png").isNull()) << "the oldest made room for the one on its way";
  EXPECT_FALSE(loader->cachedImage("http://img/b.png").isNull());
  http_->enqueue(FakeHttpClient::reply(200, pngBytes(Qt::green)));
  waitFor([&] { return arrived; });
  EXPECT_FALSE(loader->cachedImage("http://img/b.png").isNull());
  EXPECT_FALSE(loader->cachedImage("http://img/c.png").isNull());

  // A picture taken from memory counts as used then: the one dropped next is the one used
  // longest ago, not the one fetched first.
  fetch(*loader, "http://img/b.png");
  // After b was used again, c is the one unused for longest, so the room for d is taken from c.
  fetch(*loader, "http://img/d.png");
  EXPECT_FALSE(loader->cachedImage("http://img/b.png").isNull());
  EXPECT_TRUE(loader->cachedImage("http://img/c.png").isNull());
  // Five fetches of four addresses: a, b, c and d went out once each, and the second fetch of b
  // sent nothing.
  EXPECT_EQ(http_->requests().size(), 4u) << "the picture in memory was not fetched again";
}

// The disk cache stays within its budget as pictures arrive, dropping the oldest first, also
// after it was cleared and counts again from nothing.
TEST_F(ImageLoaderTest, TheDiskCacheKeepsToItsBudgetOldestFirst) {
  const HttpBytes picture = pngBytes(Qt::green);
  ImageLoader::Options options;
  options.maxConcurrent = 1;
  // Room for four pictures of this size, so twelve downloads have to push older files out.
  options.diskCapacity = picture.size() * 4;
  auto loader = std::make_shared<ImageLoader>(http_, folder_, options);
  // The iterator throws if the folder does not exist, so the check after clearing also needs the
  // emptied folder to remain.
  const auto folderBytes = [&] {
    uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) total += entry.file_size();
    return total;
  };
  const auto download = [&](int i) {
    bool done = false;
    auto load = loader->load("http://img/p" + std::to_string(i), [&](const QImage& image, const auto&) { done = !image.isNull(); });
    waitFor([&] { return http_->pendingCount() == 1; });
    http_->enqueue(FakeHttpClient::reply(200, picture));
    waitFor([&] { return done; });
    // Leaves only this lambda; the loops below go on with the next picture.
    ASSERT_TRUE(done);
    // Checked as soon as the callback has run, so by then the new file must be written and the
    // older ones trimmed.
    EXPECT_LE(folderBytes(), options.diskCapacity) << "after picture " << i;
    EXPECT_TRUE(std::filesystem::exists(loader->diskPath("http://img/p" + std::to_string(i))));
    // Distinct write times for "oldest first".
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  for (int i = 0; i < 12; ++i) download(i);
  // At most p8 to p11 fit in the budget, so p0 and p7 must be gone. That p8 and p9 survive is not
  // required, which leaves the loader free to trim below its limit.
  EXPECT_FALSE(std::filesystem::exists(loader->diskPath("http://img/p0")));
  EXPECT_FALSE(std::filesystem::exists(loader->diskPath("http://img/p7")));
  EXPECT_TRUE(std::filesystem::exists(loader->diskPath("http://img/p10")));

  bool cleared = false;
  loader->clearDisk([&](const auto&) { cleared = true; });
  waitFor([&] { return cleared; });
  EXPECT_EQ(folderBytes(), 0u);
  // New numbers, because a picture still in memory would be served without a request and the wait
  // for one would run out. Six pictures against room for four drop p20 and keep p25.
  for (int i = 20; i < 26; ++i) download(i);
  EXPECT_FALSE(std::filesystem::exists(loader->diskPath("http://img/p20")));
  EXPECT_TRUE(std::filesystem::exists(loader->diskPath("http://img/p25")));
}

TEST_F(ImageLoaderTest, AReusedImageViewDropsItsLoadAndShowsOnlyItsNewPicture) {
  auto loader = makeLoader();
  ImageView view;
  view.setImageLoader(loader);
  const Image placeholder = Image::named("avatar_default");
  bool oldCompleted = false;
  view.setImageURL("http://img/old", placeholder, [&](const auto&) { oldCompleted = true; });
  EXPECT_EQ(view.image(), placeholder) << "the placeholder shows while loading";
  waitFor([&] { return http_->pendingCount() == 1; });
  // The cell is reused for another row before the old picture arrives.
  view.cancelImageLoad();
  // No reply was enqueued, so the download can end only by being cancelled.
  waitFor([&] { return loader->runningDownloads() == 0; });
  EXPECT_EQ(http_->pendingCount(), 0u) << "nobody waits: the download is cancelled";

  // Enqueued only after the old request is gone, which would otherwise take this reply.
  http_->enqueue(FakeHttpClient::reply(200, pngBytes(Qt::green)));
  std::optional<Error> newError;
  bool newCompleted = false;
  view.setImageURL("http://img/new", placeholder, [&](const auto& error) {
    newCompleted = true;
    newError = error;
  });
  waitFor([&] { return newCompleted; });
  EXPECT_FALSE(oldCompleted);
  EXPECT_FALSE(newError);
  // PNG is lossless, so the pixel must have exactly the colour that was filled in.
  EXPECT_EQ(view.image().toImage(QSizeF(4, 3)).pixelColor(1, 1), QColor(Qt::green));
}

}  // namespace
}  // namespace qkl
