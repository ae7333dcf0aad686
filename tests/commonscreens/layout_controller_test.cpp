// LayoutController: storage publication, header and footer reuse, taps, base cells and their
// badge followers, offscreen.

#include <gtest/gtest.h>

#include "common/ProfileCountSource.h"
#include "common/screens/LayoutController.h"
#include "common/screens/QKLBaseValue1Cell.h"
#include "common/screens/QKLIconValue1Cell.h"
#include "foundation/Channel.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Drives LayoutController with small view models whose buildLayoutStorage fills a
// CellLayoutStorage and hands it over with setStorage, then checks what the table shows. Profile
// is the common model: it rereads its public fields on each build, and its journal and taps record
// what the controller called and in what order. The fixture registers a storyboard, puts the
// controller in a shown window and settles pending events before a test looks at the table.
// Further models cover links, which archive a view model and rebuild it from its registered class
// name, and row heights that depend on the width. The last test follows a badge count from a
// channel into a single cell.
class Profile : public LayoutViewModel {
 public:
  std::vector<std::string> journal;
  // Read only while a storage is being built, so a change shows in the table only after another
  // buildLayoutStorage.
  int rows = 3;
  // Header and footer go into each new storage as they are, so an empty optional here publishes a
  // storage without that view.
  std::optional<CellLayoutTableHeader> header;
  std::optional<CellLayoutTableFooter> footer;
  std::vector<std::pair<ViewController*, CellIndexPath>> taps;

  void buildLayoutStorage() override {
    // The cast drops the fraction, so a width of 375.0 is journaled as 375 and can be compared as
    // text.
    journal.push_back("build width=" + std::to_string(static_cast<int>(containerWidth())));
    auto storage = std::make_shared<CellLayoutStorage>();
    storage->setTableHeader(header);
    storage->setTableFooter(footer);
    // All rows go into this one section, so with three rows the paths run from {0, 0} to {0, 2}.
    storage->newSectionWithTitle(std::nullopt, 10, 0);
    for (int i = 0; i < rows; ++i) {
      // The identifier must be one the storyboard registered. The row added here becomes the
      // current layout manager, which the calls below configure.
      storage->newLayoutManagerWithIdentifier("QKLBaseValue1Cell");
      // The index is captured by value because the block outlives the loop, and each row has to
      // keep its own number.
      storage->layoutManager()->setConfigCell([i](TableViewCell* cell, ViewController*) {
        auto* row = dynamic_cast<QKLBaseValue1Cell*>(cell);
        row->title()->setText("第" + std::to_string(i) + "行");
        row->detail()->setText(std::string("值"));
      });
      // Row 1 alone gets a tap action, which leaves its neighbours as the plain rows to compare it
      // with.
      if (i == 1) {
        storage->layoutManager()->setDidSelect([this](ViewController* controller, const CellIndexPath& path) {
          taps.emplace_back(controller, path);
        });
      }
    }
    // Published last, once the storage holds all its rows.
    setStorage(storage);
  }
};

class LayoutControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ties each identifier to a cell class. The cast in Profile's configuration block relies on
    // QKLBaseValue1Cell being registered under its own name.
    LayoutController::registerStoryboard("Table", {LayoutController::cell<QKLBaseValue1Cell>("QKLBaseValue1Cell"),
                                                   LayoutController::cell<QKLIconValue1Cell>("QKLIconValue1Cell")});
  }

  // Shows the controller as the window's root and lets events settle, so that the view has its
  // width and the first storage is in place when the caller gets the controller back.
  std::shared_ptr<LayoutController> open(std::shared_ptr<Profile> model) {
    auto controller = LayoutController::instantiateWithStoryboardName("Table", model);
    window_.setRootViewController(controller);
    window_.show();
    test::settle();
    return controller;
  }

  // Declared before the window, so the application scope is set up first and torn down after the
  // window is gone.
  test::ApplicationScope app_;
  Window window_;
};

TEST_F(LayoutControllerTest, HookRunsBeforeTheFirstStorageWithTheViewWidth) {
  auto model = std::make_shared<Profile>();
  // The hook holds the model by a plain pointer: a model that held itself would never be freed.
  Profile* hooked = model.get();
  model->setViewDidLoad([hooked](ViewController*) {
    hooked->journal.push_back("didLoad width=" + std::to_string(static_cast<int>(hooked->containerWidth())));
  });
  auto controller = open(model);
  // Comparing the whole journal checks three things at once: the hook came first, the width was
  // already known to it, and the storage was built just once.
  EXPECT_EQ(model->journal, (std::vector<std::string>{"didLoad width=375", "build width=375"}));
  EXPECT_EQ(controller->tableView()->numberOfRows(0), 3);
  EXPECT_TRUE(model->active());
  // A storyboard name that was not registered gives a null controller, even with a usable model.
  EXPECT_EQ(LayoutController::instantiateWithStoryboardName("Nope", model), nullptr);
}

TEST_F(LayoutControllerTest, HeaderViewIsKeptAcrossStoragesAndFooterGoesWithItsDescription) {
  auto model = std::make_shared<Profile>();
  std::vector<QWidget*> configured;
  model->header = CellLayoutTableHeader{0, {}};
  model->footer = CellLayoutTableFooter{30, {}};
  auto controller = open(model);
  // Kept as a raw pointer to compare identity later: the second storage must reuse this very
  // widget and not make an equal one.
  QWidget* header = controller->tableView()->tableHeaderView();
  ASSERT_NE(header, nullptr) << "a zero-height header is still a header view";
  EXPECT_EQ(header->height(), 0);
  ASSERT_NE(controller->tableView()->tableFooterView(), nullptr);

  // The new description changes the height from 0 to 120 and adds a block that records the view it
  // is given, so both effects can be checked on the kept header.
  model->header = CellLayoutTableHeader{120, [&configured](QWidget* view, ViewController*) { configured.push_back(view); }};
  model->footer.reset();
  model->buildLayoutStorage();
  EXPECT_EQ(controller->tableView()->tableHeaderView(), header);
  EXPECT_EQ(header->height(), 120);
  // A single entry means the block ran once, and on the reused view.
  EXPECT_EQ(configured, std::vector<QWidget*>{header});
  EXPECT_EQ(controller->tableView()->tableFooterView(), nullptr);

  // A nil storage changes nothing.
  model->setStorage(nullptr);
  // The three rows of the last storage are still there.
  EXPECT_EQ(controller->tableView()->numberOfRows(0), 3);
}

TEST_F(LayoutControllerTest, OnlyRowsWithATapActionShowTheArrowAndGetTheTap) {
  auto model = std::make_shared<Profile>();
  auto controller = open(model);
  TableView* table = controller->tableView();
  // Row 0 has no tap action and row 1 has one; the rest of the test compares the two.
  auto* plain = dynamic_cast<QKLBaseValue1Cell*>(table->cellForRow({0, 0}));
  auto* tappable = dynamic_cast<QKLBaseValue1Cell*>(table->cellForRow({0, 1}));
  ASSERT_TRUE(plain && tappable);
  EXPECT_EQ(plain->accessoryType(), TableViewCellAccessoryType::kNone);
  EXPECT_EQ(plain->selectionStyle(), TableViewCellSelectionStyle::kNone);
  // Without an arrow the cell keeps a right margin of 16. With one the margin is 0.
  EXPECT_EQ(plain->rightMargin(), 16);
  EXPECT_EQ(tappable->accessoryType(), TableViewCellAccessoryType::kDisclosureIndicator);
  EXPECT_EQ(tappable->rightMargin(), 0);
  EXPECT_EQ(tappable->title()->text().toStdString(), "第1行");

  // A tap on the plain row must neither reach the model nor leave the row selected.
  table->cellTapped(plain);
  EXPECT_TRUE(model->taps.empty());
  EXPECT_FALSE(table->indexPathForSelectedRow());
  table->cellTapped(tappable);
  ASSERT_EQ(model->taps.size(), 1u);
  // The block receives the controller that shows the table, along with the path of the tapped row.
  EXPECT_EQ(model->taps[0].first, controller.get());
  EXPECT_EQ(model->taps[0].second, (CellIndexPath{0, 1}));
  EXPECT_FALSE(table->indexPathForSelectedRow()) << "deselected before the block ran";
}

// A profile page that travels in links with the teacher it shows.
class TeacherPage : public Profile {
 public:
  int64_t teacherId = 0;
  // Has to equal the name given to registerLayoutClass, because that name is how a link finds the
  // factory that rebuilds the model.
  const char* archiveClassName() const override { return "TeacherPageTestViewModel"; }
  // Only the teacher id travels. The other fields of a reopened page start from their defaults.
  void encodeWithCoder(ArchiveValue& coder) const override { coder.setField("teacherId", ArchiveValue::integer(teacherId)); }
};

TEST_F(LayoutControllerTest, ALayoutLinkOpensItsViewModelInItsStoryboardAndNothingElse) {
  // The factory rejects an archive whose id is missing or is not an integer by returning null, so
  // it never builds a page with a made-up id.
  LayoutViewModel::registerLayoutClass("TeacherPageTestViewModel", [](const ArchiveValue& coder) -> std::shared_ptr<LayoutViewModel> {
    const ArchiveValue* id = coder.field("teacherId");
    if (!id || id->kind() != ArchiveValue::Kind::kInteger) return nullptr;
    auto page = std::make_shared<TeacherPage>();
    page->teacherId = id->asInteger();
    return page;
  });
  TeacherPage page;
  page.teacherId = 77;
  // A full round trip: the page is encoded into a link, and the controller's model is a new
  // TeacherPage built by the factory, with 77 read back from the archive.
  auto controller = LayoutController::instantiateWithLayoutLink(page.urlForScheme("qkl", "Table"));
  ASSERT_NE(controller, nullptr);
  auto* opened = dynamic_cast<TeacherPage*>(controller->viewModel().get());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->teacherId, 77);

  // The archived model is the same valid one; only the storyboard name differs.
  EXPECT_EQ(LayoutController::instantiateWithLayoutLink(page.urlForScheme("qkl", "NoSuchStoryboard")), nullptr);
  Profile unlisted;  // archived as "LayoutViewModel", which no link may bring
  EXPECT_EQ(LayoutController::instantiateWithLayoutLink(unlisted.urlForScheme("qkl", "Table")), nullptr);
}

// Counts live followers of the profile channel.
class Counts : public ProfileCountSource {
 public:
  // Returns null for a key with nothing stored.
  ProfileCountSource::Counts fetchUserCountWithKey(const std::string& key) const override {
    auto found = stored.find(key);
    return found == stored.end() ? nullptr : found->second;
  }
  // Wraps the channel's signal so that each subscription adds one to followers and its disposal
  // takes one away, which lets a test see whether a cell let go of its old subscription.
  Signal<ProfileCountSource::Counts> remoteNoticeProfile() const override {
    // The closures keep this plain pointer, so the source must outlive its subscriptions; the
    // badge test declares it before the cell for that order of destruction.
    auto* live = &followers;
    Signal<ProfileCountSource::Counts> values = channel.followingTerminal().signal();
    return Signal<ProfileCountSource::Counts>::create([live, values](const Subscriber<ProfileCountSource::Counts>& subscriber) {
      ++*live;
      CompositeDisposable both;
      both.add(values.subscribe(subscriber));
      both.add(Disposable([live] { --*live; }));
      return both.asDisposable();
    });
  }
  // Sends a list with one count, in the shape the channel carries, to whoever is following.
  void send(const std::string& key, int type, std::optional<std::string> value) {
    auto list = std::make_shared<std::vector<std::shared_ptr<VQCount>>>();
    list->push_back(VQCount::initWithKey(key, type, std::move(value), std::nullopt, 0));
    channel.leadingTerminal().sendNext(list);
  }

  std::map<std::string, ProfileCountSource::Counts> stored;
  Channel<ProfileCountSource::Counts> channel;
  // Mutable because the const remoteNoticeProfile counts through it.
  mutable int followers = 0;
};

// A row whose height follows the width, as a wrapped text's does.
class WidthCell : public TableViewCell {
 public:
  explicit WidthCell(const std::string& identifier) : TableViewCell(TableViewCellStyle::kDefault, identifier) {}
  // Gives round numbers at the widths used: 30000 / 375 is 80 and 30000 / 300 is 100.
  QSizeF sizeThatFits(const QSizeF& size) const override { return QSizeF(size.width(), 30000 / size.width()); }
};

class WidthRows : public LayoutViewModel {
 public:
  void buildLayoutStorage() override {
    auto storage = std::make_shared<CellLayoutStorage>();
    storage->newSectionWithTitle(std::nullopt, 0, 0);
    storage->newLayoutManagerWithIdentifier("WidthCell");
    setStorage(storage);
  }
};

TEST_F(LayoutControllerTest, RowHeightsAreMeasuredAgainAtANewWidth) {
  LayoutController::registerStoryboard("Widths", {LayoutController::cell<WidthCell>("WidthCell")});
  auto controller = LayoutController::instantiateWithStoryboardName("Widths", std::make_shared<WidthRows>());
  window_.setRootViewController(controller);
  window_.show();
  test::settle();
  TableView* table = controller->tableView();
  EXPECT_EQ(static_cast<int>(table->rectForRow({0, 0}).height()), 30000 / table->width());
  window_.resize(300, 667);
  test::settle();
  // The next check means something only if the table really followed the window to 300.
  ASSERT_EQ(table->width(), 300);
  EXPECT_EQ(static_cast<int>(table->rectForRow({0, 0}).height()), 100) << "the height measured at the first width stayed";
}

TEST(IconValue1CellTest, OneFollowerPerCellAndAReusedCellFollowsOnlyItsNewKey) {
  test::application();
  Counts counts;
  QKLIconValue1Cell cell;
  cell.listenBadgeWithKey("profile_a", counts);
  // Listening again with the same key must not add a second subscription.
  cell.listenBadgeWithKey("profile_a", counts);
  EXPECT_EQ(counts.followers, 1);

  counts.send("profile_a", 2, "120");
  test::settle();
  // A count of 120 is past two digits, so the label shows the capped text.
  EXPECT_EQ(cell.bageView()->text().toStdString(), "99+");
  EXPECT_TRUE(cell.bageView()->isVisibleTo(&cell));

  // Reuse ends the subscription at once and puts the text back to 0, before a new key is set.
  cell.prepareForReuse();
  EXPECT_EQ(counts.followers, 0);
  EXPECT_EQ(cell.bageView()->text().toStdString(), "0");
  cell.listenBadgeWithKey("profile_b", counts);
  counts.send("profile_a", 2, "7");
  test::settle();
  EXPECT_EQ(cell.bageView()->text().toStdString(), "0") << "the old row's key is no longer followed";
  // Sent with type 1, this count must bring up the dot, where type 2 above filled the number
  // label.
  counts.send("profile_b", 1, "0");
  test::settle();
  EXPECT_TRUE(cell.dotImage()->isVisibleTo(&cell));

  // A badge text still on its way when the cell is reused does not land on the new row.
  cell.setBadgeText("5");
  // Called without settling first, so the text set above is still pending when the cell is reset.
  cell.prepareForReuse();
  test::settle();
  EXPECT_EQ(cell.bageView()->text().toStdString(), "0");
}

}  // namespace
}  // namespace qkl
