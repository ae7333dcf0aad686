// The share sheet: choosing a target, cancelling, and the row that scrolls.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "share/screens/QKLActivityViewController.h"
#include "share/screens/QKLSNSShareCell.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// Stands in for a share target and writes into a journal it does not own, so the journal must
// outlive the target. Because the sheet's completion handler writes to the same journal, one
// comparison checks both the calls and their order.
class RecordingTarget : public QKLSNSShareActivity {
 public:
  RecordingTarget(std::string title, std::vector<std::string>* journal) : title_(std::move(title)), journal_(journal) {}
  std::string activityType() const override { return "Recording"; }
  std::string activityTitle() const override { return title_; }
  std::string activityImage() const override { return "icon_wechat"; }
  std::string eventName() const override { return title_; }
  // The entry depends on share() at the moment of the call: "perform t1 with item" shows that the
  // sheet had handed its item over by then, while a target without one would leave "perform t1 ".
  void performActivity() override { journal_->push_back("perform " + title_ + " " + (share() ? "with item" : "")); }

 private:
  std::string title_;
  std::vector<std::string>* journal_;
};

class ShareSheetTest : public ::testing::Test {
 protected:
  std::shared_ptr<QKLActivityViewController> sheet(int targets) {
    std::vector<std::shared_ptr<QKLSNSShareActivity>> items;
    for (int i = 0; i < targets; ++i) items.push_back(std::make_shared<RecordingTarget>("t" + std::to_string(i), &journal_));
    auto made = std::make_shared<QKLActivityViewController>(
        std::vector<std::shared_ptr<qkl::ProtocolStruct>>{std::make_shared<QKLShare>()}, items);
    // The handler captures the fixture, so a sheet must not call it after the test's fixture is
    // gone.
    made->setCompletionHandler([this](QKLSNSShareActivity& target) { journal_.push_back("done " + target.activityTitle()); });
    return made;
  }
  static void wait(int millis) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < millis) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Spins the event loop until `done` holds: the slides run on the clock, and a busy machine may
  // not let them finish within their own duration.
  static bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      // Ten seconds is the give-up limit, not the expected time; a slide that never ends fails the
      // test instead of hanging it.
      if (timer.elapsed() > 10000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  static bool slidIn(QKLActivityViewController& sheet) {
    return waitUntil([&] {
      // At rest the panel's top is the host's height less the panel's, so this holds only for a
      // host resized to 667.
      return sheet.contentView() && sheet.contentView()->y() == 667 - QKLActivityViewController::kPanelHeight;
    });
  }
  // Looks for cells anywhere under the host, so it also returns true when no sheet was ever
  // presented. Wait for slidIn first, and keep one sheet at a time.
  bool slidOut() {
    return waitUntil([&] { return host_.findChildren<QKLSNSShareCell*>().empty(); });
  }

  // Declared before host_ because Qt needs the application object before the first widget; members
  // are destroyed in reverse, so the widget also goes first.
  test::ApplicationScope app_;
  QWidget host_;
  std::vector<std::string> journal_;
};

TEST_F(ShareSheetTest, ChoosingATargetPerformsItThenCompletesThenSlidesOut) {
  host_.resize(375, 667);
  host_.show();
  auto shown = sheet(3);
  shown->presentInView(&host_);
  ASSERT_TRUE(slidIn(*shown));
  ASSERT_EQ(shown->cells().size(), 3u);
  EXPECT_EQ(shown->cells()[1]->title()->text(), QStringLiteral("t1"));

  QTest::mouseClick(shown->cells()[1], Qt::LeftButton);
  // Compared without spinning the event loop: performing and completing both happen within the
  // click, before the slide out.
  EXPECT_EQ(journal_, (std::vector<std::string>{"perform t1 with item", "done t1"}));
  EXPECT_TRUE(slidOut()) << "slid out and removed";
}

TEST_F(ShareSheetTest, CancellingCallsNoHandler) {
  host_.resize(375, 667);
  host_.show();
  auto byButton = sheet(2);
  byButton->presentInView(&host_);
  ASSERT_TRUE(slidIn(*byButton));
  QTest::mouseClick(byButton->cancelButton(), Qt::LeftButton);
  ASSERT_TRUE(slidOut());
  auto byBackdrop = sheet(2);
  byBackdrop->presentInView(&host_);
  ASSERT_TRUE(slidIn(*byBackdrop));
  QTest::mouseClick(byBackdrop->shadowView(), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(slidOut());
  EXPECT_TRUE(journal_.empty());
}

TEST_F(ShareSheetTest, ManyTargetsScrollSideways) {
  host_.resize(375, 667);
  host_.show();
  auto few = sheet(5);
  few->presentInView(&host_);
  wait(50);
  EXPECT_EQ(few->collectionView()->horizontalScrollBar()->maximum(), 0) << "13 + 5 x 60 + 4 x 12 + 13 = 374 fits";
  auto many = sheet(6);
  many->presentInView(&host_);
  wait(50);
  // By the sum above, six targets need 13 + 6 x 60 + 5 x 12 + 13 = 446, wider than the 375 host.
  EXPECT_GT(many->collectionView()->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace qkl
