// The review rows and the pieces the review popups and pages share, offscreen: the voice row
// following its player, the radio button, the head of the service page and the full-screen text.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "foundation/NotificationCenter.h"
#include "foundation/Uuid.h"
#include "foundation/VirtualMainQueue.h"
#include "homework/ReviewRowModels.h"
#include "homework/screens/AnimatedImageView.h"
#include "homework/screens/FullScreenTextView.h"
#include "homework/screens/PopRadioButton.h"
#include "homework/screens/QKLHeadView.h"
#include "homework/screens/QKLHomeworkCheckingAudioCell.h"
#include "homework/screens/QKLHomeworkCheckingImageView.h"
#include "homework/screens/QKLHomeworkCheckingResultCell.h"
#include "homework/screens/Annotation.h"
#include "homework/screens/QKLZQPaperController.h"
#include "common/screens/ProgressOverlay.h"
#include "media/AmrFixtures.h"
#include "media/AudioManager.h"
#include "media/AudioPlayer.h"
#include "platform/FakeAudioOutput.h"
#include "platform/FakeHttpClient.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextView.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// The address is not contacted: http_ is a fake that answers with whatever reply or failure a test
// has enqueued.
constexpr const char* kVoice = "http://voice.test/review/1.amr";

// Wires a real AudioManager and one row to a fake network, a fake output and a virtual queue.
// Asynchronous work moves on when a test runs queue_, so a test can look at the state between the
// tap and the end of the download.
class AudioRowTest : public ::testing::Test {
 protected:
  AudioRowTest() {
    // A fresh UUID gives each test its own folder, so a voice stored by one test cannot be found
    // by another and hide a missing request.
    documents_ = std::filesystem::temp_directory_path() / ("qkl-review-" + lowercaseUuidString());
    std::filesystem::create_directories(documents_);
    // The members with initialisers below are already built when this body runs, so http_, queue_
    // and output_ can be handed over here.
    auto downloads = std::make_shared<AudioDownloadSession>(http_, queue_, documents_);
    manager_ = std::make_shared<AudioManager>(output_, downloads, AudioAmrUtil(documents_), center_);
    cellOwner_ = std::make_unique<QKLHomeworkCheckingAudioCell>(manager_);
  }
  ~AudioRowTest() override { std::filesystem::remove_all(documents_); }

  bool waving() const { return cell().waveImageView()->isAnimating(); }
  void fill(std::optional<std::string> url) { cell().refreshUIWithModel(QKLHomeworkCheckingAudioModel{std::move(url)}); }

  // Declared first, so it is constructed before the row and destroyed after it.
  test::ApplicationScope app_;
  std::filesystem::path documents_;
  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<FakeHttpClient> http_ = std::make_shared<FakeHttpClient>();
  std::shared_ptr<FakeAudioOutput> output_ = std::make_shared<FakeAudioOutput>();
  NotificationCenter center_;
  std::shared_ptr<AudioManager> manager_;
  std::unique_ptr<QKLHomeworkCheckingAudioCell> cellOwner_;
  // The constness of a unique_ptr does not reach what it points to, which lets the const waving()
  // use this non-const reference.
  QKLHomeworkCheckingAudioCell& cell() const { return *cellOwner_; }
};

TEST_F(AudioRowTest, OnlyWebVoicesGetAPlayer) {
  // Three refused inputs: no URL at all, a file URL and a bare path. Each must leave the row
  // without a player and cause no request.
  for (std::optional<std::string> url : {std::optional<std::string>(), std::optional<std::string>("file:///tmp/v.amr"),
                                         std::optional<std::string>("/etc/passwd")}) {
    fill(url);
    EXPECT_FALSE(cell().player()) << url.value_or("nil");
    cell().playAction();  // nothing to play
    EXPECT_TRUE(http_->requests().empty());
    EXPECT_FALSE(output_->playingPath());
  }
}

TEST_F(AudioRowTest, WavesFollowThePlayerAndATapStops) {
  fill(kVoice);
  ASSERT_TRUE(cell().player());
  http_->enqueue(FakeHttpClient::reply(200, test::encodeToneFile(MR122, 440, 10)));
  cell().playAction();
  EXPECT_FALSE(waving());  // still downloading
  // Draining the queue completes the download and starts playback, so the two checks before and
  // after it see both phases without real waiting.
  queue_->runUntilIdle();
  EXPECT_EQ(cell().player()->playState().value(), AudioPlayer::kPlaying);
  EXPECT_TRUE(waving());

  // The row redrawn while its comment plays shows it playing at once.
  cell().prepareForReuse();
  // Reuse stills the waves but not the sound. The check after the refill depends on that, because
  // the queue is not run in between and the row has to take its state straight from the player.
  EXPECT_FALSE(waving());
  fill(kVoice);
  EXPECT_TRUE(waving());

  cell().playAction();
  EXPECT_FALSE(waving());
  // Asking the manager as well shows that the second tap stopped the playback and not just the
  // animation.
  EXPECT_FALSE(manager_->isPlaying());
}

TEST_F(AudioRowTest, AFailedDownloadLeavesTheWavesStill) {
  fill(kVoice);
  http_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
  cell().playAction();
  queue_->runUntilIdle();
  EXPECT_EQ(cell().player()->playState().value(), AudioPlayer::kDownloadFailed);
  EXPECT_FALSE(waving());
}

TEST_F(AudioRowTest, AReusedRowNoLongerAnswersForItsOldPlayer) {
  fill(kVoice);
  // This copy keeps the player alive once the row has let go of it.
  std::shared_ptr<AudioPlayer> old = cell().player();
  cell().prepareForReuse();
  EXPECT_FALSE(cell().player());
  http_->enqueue(FakeHttpClient::reply(200, test::encodeToneFile(MR122, 440, 10)));
  // Played directly rather than through the row. The player does reach kPlaying, so still waves
  // prove that the row stopped listening to it.
  old->play();
  queue_->runUntilIdle();
  EXPECT_EQ(old->playState().value(), AudioPlayer::kPlaying);
  EXPECT_FALSE(waving());
}

// Voice marks on a paper page, through the shared manager the program installs.
class VoiceMarkTest : public AudioRowTest {
 protected:
  VoiceMarkTest() {
    // Must be read before setShared replaces it, since the destructor puts it back for later
    // tests.
    previous_ = AudioManager::shared();
    AudioManager::setShared(manager_);
    auto paper = std::make_shared<ZQPaper>();
    paper->setWidth(600);
    paper->setHeight(800);
    auto marks = std::make_shared<std::vector<std::shared_ptr<ZQCheckMark>>>();
    // The ids run 1, 2, 3 in list order, and tap() relies on this to turn an id into an index.
    const std::pair<int64_t, const char*> voices[] = {{1, kVoice}, {2, "http://voice.test/review/2.amr"}, {3, "file:///tmp/v.amr"}};
    for (const auto& [id, url] : voices) {
      auto mark = std::make_shared<ZQCheckMark>();
      mark->setMarkId(id);
      mark->setState(4);
      auto point = std::make_shared<ZQPoint>();
      // Gives x = 0.1, 0.2 and 0.3 at the same height, so no two marks share a position.
      point->setX(0.1 * id);
      point->setY(0.2);
      mark->setPosition(point);
      mark->setAudioURL(std::string(url));
      marks->push_back(mark);
    }
    paper->setMarkList(marks);
    page_ = std::make_unique<QKLZQPaperController>(0, nullptr, nullptr);
    // Same proportions as the paper: 375 / 600 and 500 / 800 are both 0.625.
    page_->resize(375, 500);
    page_->setPaper(paper);
  }
  // The page goes first, while manager_ is still the shared manager it was created under. A test
  // may have reset it already, in which case the reset does nothing.
  ~VoiceMarkTest() override {
    page_.reset();
    AudioManager::setShared(previous_);
  }
  // Id 2 picks element 1. The index is unchecked, so only ids 1 to 3 are valid.
  void tap(int64_t id) { page_->tapMark((*page_->paper()->markList())[static_cast<size_t>(id - 1)]); }
  bool animating(int64_t id) const { return page_->annotationOf(id)->isPlaying(); }

  std::shared_ptr<AudioManager> previous_;
  std::unique_ptr<QKLZQPaperController> page_;
};

TEST_F(VoiceMarkTest, OneMarkPlaysAtATimeATapStopsItAndAPageThatGoesStopsItsVoice) {
  http_->enqueue(FakeHttpClient::reply(200, test::encodeToneFile(MR122, 440, 10)));
  tap(1);
  EXPECT_TRUE(animating(1)) << "while it downloads too";
  queue_->runUntilIdle();
  EXPECT_TRUE(manager_->isPlaying());
  EXPECT_TRUE(animating(1));

  http_->enqueue(FakeHttpClient::reply(200, test::encodeToneFile(MR122, 660, 10)));
  tap(2);
  queue_->runUntilIdle();
  // Starting the second mark has to end the first one's animation without another tap on it.
  EXPECT_FALSE(animating(1));
  EXPECT_TRUE(animating(2));
  EXPECT_EQ(page_->player()->url(), std::optional<std::string>("http://voice.test/review/2.amr"));

  tap(2);
  EXPECT_FALSE(animating(2));
  EXPECT_FALSE(manager_->isPlaying());

  // Taken after the earlier downloads, so the comparison below counts only what tapping mark 3
  // adds.
  const size_t fetched = http_->requests().size();
  tap(3);  // a file a record names never plays
  EXPECT_FALSE(animating(3));
  EXPECT_EQ(http_->requests().size(), fetched);
  EXPECT_FALSE(manager_->isPlaying());

  // No reply is enqueued for this tap, so the sound has to come from the copy fetched at the start
  // of the test.
  tap(1);  // downloaded already
  queue_->runUntilIdle();
  EXPECT_TRUE(manager_->isPlaying());
  // manager_ belongs to the fixture and outlives the page, so it can still be asked whether the
  // voice stopped.
  page_.reset();
  EXPECT_FALSE(manager_->isPlaying());
}

TEST_F(VoiceMarkTest, AFailedDownloadStopsTheAnimationAndSaysSo) {
  http_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
  tap(1);
  queue_->runUntilIdle();
  EXPECT_EQ(page_->player()->playState().value(), AudioPlayer::kDownloadFailed);
  EXPECT_FALSE(animating(1));
  // An assertion rather than an expectation, because the next line dereferences the overlay.
  ASSERT_TRUE(ProgressOverlay::current());
  EXPECT_EQ(ProgressOverlay::current()->labelText().toStdString(), "语音加载失败");
}

TEST(ReviewRows, ResultCellShowsCaptionAndValueAndAvatarTapRunsOnlyItsAction) {
  test::application();
  QKLHomeworkCheckingResultCell cell;
  ZQHomework homework;
  homework.setRightCount(3);
  homework.setRightRatio("75%");
  // The wrong count is left unset and shows as 0, while the ratio is a string that already carries
  // its percent sign.
  cell.refreshUIWithModel(QKLHomeworkCheckingResultModel::resultsWithHomework(homework).front());
  EXPECT_EQ(cell.titleLabel()->text(), "检查结果：");
  EXPECT_EQ(cell.detailLabel()->text(), "正确3题  错误0题  准确率75%");
  cell.refreshUIWithModel(std::string("another kind"));  // ignored
  EXPECT_EQ(cell.titleLabel()->text(), "检查结果：");

  QKLHomeworkCheckingImageView avatar;
  // With a photo present, the missing browser can only be put down to the missing action, not to
  // an empty list.
  avatar.setPhotoUrls({"http://a/1.jpg"});
  avatar.showPhotoBrowser();  // no action: no browser either
  EXPECT_FALSE(avatar.lastBrowser());
  int taps = 0;
  avatar.setDidTouched([&] { ++taps; });
  avatar.showPhotoBrowser();
  EXPECT_EQ(taps, 1);
}

TEST(ReviewPopups, RadioButtonReportsTapsLeavesSelectionAndWrapsItsTitle) {
  test::application();
  PopRadioButton button;
  button.setTitle("讲解太简单，没有说明为什么这样做，孩子还是不明白");
  button.resize(120, 100);
  std::vector<PopRadioButton*> tapped;
  button.setSelectedBlock([&](PopRadioButton* b) { tapped.push_back(b); });
  QTest::mouseClick(&button, Qt::LeftButton);
  // Comparing the whole vector checks both that the block ran once and that it was given this
  // button.
  EXPECT_EQ(tapped, std::vector<PopRadioButton*>{&button});
  // A click only reports; selecting the button is left to whoever set the block.
  EXPECT_FALSE(button.isSelected());
  // The height of 0 is not a limit: the title wraps at 120 and the result is taller than the
  // one-thousand-wide layout.
  const QSizeF narrow = button.sizeThatFits(QSizeF(120, 0));
  const QSizeF wide = button.sizeThatFits(QSizeF(1000, 0));
  EXPECT_EQ(narrow.width(), 120);
  EXPECT_GT(narrow.height(), wide.height());
  // A value equal to its own ceiling is whole, so the height has no fraction.
  EXPECT_EQ(wide.height(), std::ceil(wide.height()));
}

TEST(ServicePage, HeadIsTallerByTheCouponAndItsButtonRunsTheBlock) {
  test::application();
  QKLHeadView head;
  head.tips()->setText(std::string("您的免费体验期还剩3天"));
  const double plain = head.heightWithCoupon(false, 320);
  // Both heights use the same tips and width, so the difference is the coupon alone.
  EXPECT_NEAR(head.heightWithCoupon(true, 320) - plain, 122, 1e-9);
  // 0.64 * 320 is 204.8, and the fixed parts bring it to 268.8; the head must be strictly taller
  // than that.
  EXPECT_GT(plain, 0.64 * 320 + 8 + 8 + 48);
  int clicks = 0;
  head.clickAction();  // no block: nothing
  head.setClickBlock([&] { ++clicks; });
  head.clickAction();
  EXPECT_EQ(clicks, 1);
}

TEST(FullScreenText, CoversTheWindowAndATapTakesItAwayAfterTheFade) {
  test::application();
  QWidget window;
  window.resize(375, 667);
  window.show();
  FullScreenTextView* first = FullScreenTextView::showText("第3题：先通分再相加", &window);
  ASSERT_TRUE(first);
  QWidget* layer = FullScreenTextView::overlayWindow();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->geometry(), window.rect());
  EXPECT_EQ(first->geometry(), layer->rect());
  // The mask spans the full width and starts 10 below the top, covering rows 10 to 29.
  EXPECT_EQ(first->maskView()->geometry(), QRect(0, 10, 375, 20));
  EXPECT_EQ(first->textView()->toPlainText(), "第3题：先通分再相加");

  // A tap this early must not be lost, nor remove the layer at once: it is still there on the next
  // line and goes later.
  first->tap();  // during the fade-in
  EXPECT_TRUE(FullScreenTextView::overlayWindow());
  // Keeps the event loop turning so the fades can run, and gives up after 3000 ms.
  QTRY_VERIFY_WITH_TIMEOUT(FullScreenTextView::overlayWindow() == nullptr, 3000);
}

}  // namespace
}  // namespace qkl
