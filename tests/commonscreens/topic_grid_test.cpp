// The topic grid's cells: a cell reused for another topic shows nothing of the one before,
// neither its icon nor a picture of it that arrives after the reuse.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/screens/QKLTopicCollectionView.h"
#include "common/screens/QKLTopicCollectionViewCell.h"
#include "platform/FakeHttpClient.h"
#include "protocol/vq/VqTypes.h"
#include "ui/CollectionView.h"
#include "ui/ImageLoader.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

HttpBytes pngBytes() {
  QImage image(4, 4, QImage::Format_ARGB32);
  // A QImage created from a size has uninitialised pixels, so it is filled before it is encoded.
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return HttpBytes(bytes.begin(), bytes.end());
}

// An empty iconUrl leaves the field unset instead of storing an empty string, which gives a topic
// without an icon. The title is built from the key, so a test can tell from a cell which topic it
// shows.
std::shared_ptr<VQPlugin> topic(const std::string& key, const std::string& iconUrl) {
  auto plugin = std::make_shared<VQPlugin>();
  plugin->setKey(key);
  plugin->setTitle("栏目" + key);
  plugin->setJumpUrl("qkl://newsList?categoryId=1");
  if (!iconUrl.empty()) plugin->setIconUrl(iconUrl);
  return plugin;
}

class TopicGridTest : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running at the same time from sharing
  // one image cache, where a stored icon could spare a download the test waits for.
  TopicGridTest() : folder_(std::filesystem::temp_directory_path() / ("qkl_topic_grid_" + std::to_string(::getpid()))) {
    previousLoader_ = ImageLoader::shared();
    ImageLoader::setShared(std::make_shared<ImageLoader>(http_, folder_ / "Images"));
  }
  // The previous loader is put back before the folder is removed, so the shared loader no longer
  // points into it. The error_code overload keeps a failed removal from throwing out of the
  // destructor.
  ~TopicGridTest() override {
    ImageLoader::setShared(previousLoader_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  QKLTopicCollectionViewModel::Services services() {
    QKLTopicCollectionViewModel::Services s;
    // Answers each request from topics_ as it is at that moment, whatever the request was. A test
    // therefore assigns topics_ first and calls refreshData afterwards. The vector is copied into
    // the reply, so a later assignment does not alter a list already handed out.
    s.sender = [this](std::shared_ptr<ProtocolStruct>) {
      auto reply = std::make_shared<VQGetNewsCategoryListRsp>();
      reply->setCategoryList(std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>(topics_));
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    };
    return s;
  }

  // Runs the event loop in slices of up to 5 ms until done holds or 5 seconds have passed. The
  // condition is asked once more at the end, so a result arriving in the last slice still counts.
  template <typename F>
  bool waitFor(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }

  // Collects the cells of section 0 in topic order. The list is empty when the grid has no
  // collection view, and an entry can be null, so callers check the size and each pointer before
  // use.
  std::vector<QKLTopicCollectionViewCell*> cells(QKLTopicCollectionView& grid) {
    std::vector<QKLTopicCollectionViewCell*> found;
    auto* collection = grid.findChild<CollectionView*>();
    for (int row = 0; collection && row < static_cast<int>(topics_.size()); ++row) {
      found.push_back(static_cast<QKLTopicCollectionViewCell*>(collection->cellForItem(IndexPath{0, row})));
    }
    return found;
  }

  test::ApplicationScope app_;
  std::shared_ptr<FakeHttpClient> http_ = std::make_shared<FakeHttpClient>();
  std::filesystem::path folder_;
  std::shared_ptr<ImageLoader> previousLoader_;
  std::vector<std::shared_ptr<VQPlugin>> topics_;
};

TEST_F(TopicGridTest, AReusedCellShowsNoneOfTheTopicBefore) {
  QKLTopicCollectionView grid(services());
  grid.resize(375, 200);
  grid.show();

  // Every cell shows its topic's downloaded icon.
  topics_ = {topic("a", "http://img/a.png"), topic("b", "http://img/b.png")};
  grid.refreshData();
  // Both replies carry the same picture, so it does not matter which of the two downloads is
  // answered first.
  http_->enqueue(FakeHttpClient::reply(200, pngBytes()));
  http_->enqueue(FakeHttpClient::reply(200, pngBytes()));
  ASSERT_TRUE(waitFor([&] {
    auto shown = cells(grid);
    return shown.size() == 2 && shown[0] && shown[1] && !shown[0]->imageView()->image().isNull() &&
           !shown[1]->imageView()->image().isNull();
  }));
  std::vector<QKLTopicCollectionViewCell*> before = cells(grid);

  // Topics without icons take the same cells: no icon of the topics before stays.
  topics_ = {topic("c", ""), topic("d", "")};
  grid.refreshData();
  test::settle();
  std::vector<QKLTopicCollectionViewCell*> after = cells(grid);
  ASSERT_EQ(after.size(), 2u);
  // Compared as a permutation because the collection may hand the old cells out in another order;
  // what counts is that no new cell was made. Without reuse, the empty icons below would prove
  // nothing.
  EXPECT_TRUE(std::is_permutation(after.begin(), after.end(), before.begin())) << "the cells are reused";
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_TRUE(after[i]);
    EXPECT_TRUE(after[i]->imageView()->image().isNull()) << i;
    EXPECT_EQ(after[i]->titleLabel()->text(), QString::fromStdString("栏目" + std::string(i == 0 ? "c" : "d")));
  }

  // Icons still on their way when the cells are reused do not land on the new topics.
  topics_ = {topic("e", "http://img/e.png"), topic("f", "http://img/f.png")};
  grid.refreshData();
  // Both downloads must have started and be unanswered before the topics change, otherwise there
  // would be no late picture to keep out.
  ASSERT_TRUE(waitFor([&] { return http_->pendingCount() == 2; }));
  topics_ = {topic("g", ""), topic("h", "")};
  grid.refreshData();
  http_->enqueue(FakeHttpClient::reply(200, pngBytes()));
  http_->enqueue(FakeHttpClient::reply(200, pngBytes()));
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  // The condition looks at the clock alone, so this keeps the event loop running for about 300 ms.
  // A plain sleep would deliver no events and would hide a picture landing late.
  waitFor([&] { return std::chrono::steady_clock::now() > until; });  // time for a late picture to land
  for (QKLTopicCollectionViewCell* cell : cells(grid)) {
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->imageView()->image().isNull());
  }
}

}  // namespace
}  // namespace qkl
