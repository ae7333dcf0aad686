// The homework list and the reviewed papers on screen over the development server's homework,
// offscreen: the reminder row and the unconfirmed list that updates its opener, deleting, the
// completion status, the buy guide; the papers' pages, the buttons of each review state, adopting,
// refusing, appealing and the explanation link.

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>

#include "common/screens/PhotoBrowser.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLPayGuide.h"
#include "common/screens/QKLReadStatusController.h"
#include "common/screens/QKLUnreadTableViewCell.h"
#include "devserver/homework/HomeworkService.h"
#include "foundation/Clock.h"
#include "foundation/KeyedArchive.h"
#include "foundation/NotificationCenter.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/AnnotateImageView.h"
#include "homework/screens/Annotation.h"
#include "homework/screens/AnnotationView.h"
#include "homework/screens/ZQMarker.h"
#include "homework/screens/HomeworkImageCell.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/HomeworkViewController.h"
#include "homework/screens/PopRadioButton.h"
#include "homework/screens/QKLAnswerFeedbackController.h"
#include "homework/screens/QKLExplainFeedbackController.h"
#include "homework/screens/QKLGradeAnalyzeController.h"
#include "homework/screens/QKLHeadView.h"
#include "homework/screens/QKLHomeworkCheckingCellLayoutManager.h"
#include "homework/screens/QKLHomeworkCheckingListController.h"
#include "homework/screens/QKLHomeworkCheckingSubmitController.h"
#include "taskqueue/QKLTask.h"
#include "foundation/ErrorReason.h"
#include "channels/QKLChannelCenter.h"
#include "common/screens/QKLTopTipsView.h"
#include "homework/screens/QKLLearningAnalysisController.h"
#include "homework/screens/QKLNoAnalysisController.h"
#include "homework/screens/QKLNotPayedController.h"
#include "common/screens/QKLFooterView.h"
#include "common/screens/QKLYellowBar.h"
#include "homework/screens/QKLZQPaperController.h"
#include "homework/screens/QKLZQPapersController.h"
#include "homework/screens/ReviewPopups.h"
#include "storage/StorageTestSupport.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Joins real screens to an in-process homework server: a screen's request goes through send into
// service_, and the reply comes back as a Signal. What the screens do to the outside (requests,
// statistics, links, cleared counters) is recorded in vectors that the tests compare. A test
// normally builds a screen, calls settle() and only then reads the screen, the vectors or the
// server's state.
class HomeworkScreensTest : public ::testing::Test {
 protected:
  // service_ is built over server_, so server_ has to be declared before it. storage_ is filled in
  // the body, once phone_ exists.
  HomeworkScreensTest() : server_(devserver::MessageServer::Options{}), service_(server_, {}) { storage_ = phone_.launch(); }
  // Lets go of the screen on the window first, while the storage, hub and vectors that its
  // services point into are still alive.
  ~HomeworkScreensTest() override { window_.setRootViewController(nullptr); }

  // Builds the services of a screen as seen by one viewer: the id is captured in send, so requests
  // made through this copy are answered for that user. The closures hold this, and several fields
  // are raw pointers to fixture members, so a screen made from the result must not outlive the
  // fixture.
  HomeworkScreenServices services(int64_t viewer) {
    HomeworkScreenServices s;
    // The request is recorded before its outcome is decided, so requests_ and sent_ also count
    // those that fail. It reaches the service by its command and its encoded form, not as an
    // object, so what a screen sets has to survive encoding to have an effect.
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request->command());
      sent_.push_back(request);
      // Read at the time of sending, so a test can load a screen normally and switch failures on
      // afterwards.
      if (failAll_) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 500, "injected", {}});
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      // An unknown command gives no reply and becomes error 404. A reply with a code other than 0
      // becomes an error with that code and message, so a screen meets a server refusal as an
      // error of the signal, not as a value.
      if (!reply) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 404, "unknown", {}});
      if (reply->code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply->code, reply->message, {}});
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply->body);
    };
    // The user is looked up once, here; later calls of currentUser give this same result.
    auto me = server_.userInfo(viewer);
    s.models.currentUser = [me] { return me; };
    // storage_ is one object for the whole fixture, so asking for the services of a second viewer
    // loads that viewer's database into the storage the first screen also uses.
    storage_->loadUserDB(std::to_string(viewer));
    s.models.storage = storage_.get();
    // The screens of one test share this hub, which is how a change made in one can reach another
    // and how a test can announce a change itself.
    s.models.hub = hub_;
    s.models.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) { events_.push_back(id); };
    s.notifications = &notifications_;
    s.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    s.openURL = [this](const std::string& url) { opened_.push_back(url); };
    s.openURLWithHideBrowserToolBar = [this](const std::string& url) { openedWithoutToolBar_.push_back(url); };
    return s;
  }
  // Shows the homework list as the root of a new navigation stack. The class has to be set before
  // the window gets the screen; the tests for parents and pupils leave it at 0.
  std::shared_ptr<HomeworkViewController> showList(int64_t viewer, int64_t classId = 0) {
    auto screen = HomeworkViewController::instantiate(services(viewer));
    screen->setClassId(classId);
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  // Shows the papers of a homework to parent 20011. The state is what the opener believes; the
  // server's reply can replace it, as when 902 is opened with 5 after it has moved to 4.
  std::shared_ptr<QKLZQPapersController> showPapers(int64_t homeworkId, int32_t state) {
    auto screen = QKLZQPapersController::instantiate(services(20011));
    screen->setHomeworkId(homeworkId);
    screen->setHomeworkState(state);
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  // Finds a homework row whether or not the reminder is shown: the homework is in the last
  // section, so with two sections the row is looked up in section 1, with one in section 0. The
  // scroll comes first so that the row has a cell. Gives null when the cell is of another type.
  // Tests ask again after a change to the list instead of keeping the pointer.
  static HomeworkImageCell* rowCell(HomeworkViewController& screen, int row) {
    TableView* table = screen.tableView();
    const IndexPath path{screen.numberOfSections(*table) - 1, row};
    table->scrollToRow(path, TableViewScrollPosition::kTop, false);
    test::settle();
    return dynamic_cast<HomeworkImageCell*>(table->cellForRow(path));
  }
  // Collects the titles of the visible buttons from left slot to right. Hidden slots are skipped,
  // so a position in the result is not the index for action() once an earlier slot is hidden.
  static std::vector<std::string> buttons(QKLZQPapersController& screen) {
    std::vector<std::string> titles;
    for (int i = 0; i < 3; ++i) {
      if (!screen.action(i)->isHidden()) titles.push_back(screen.action(i)->title());
    }
    return titles;
  }
  // Counts requests sent, answered or failed, since the start of the test. Tests use it to prove
  // that an update came without a fetch.
  size_t count(const std::string& command) const { return std::count(requests_.begin(), requests_.end(), command); }

  // Declared first so that the application exists before the window and goes after it: members are
  // built in this order and destroyed in the reverse one.
  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::HomeworkService service_;
  qkltest::Phone phone_;
  // Null until the constructor's body has run; services() relies on it.
  std::unique_ptr<QKLStorageManager> storage_;
  std::shared_ptr<QKLHomeworkManager> hub_ = std::make_shared<QKLHomeworkManager>();
  NotificationCenter notifications_;
  std::vector<std::string> requests_;
  // Runs parallel to requests_: both grow by one for each send, so back() of the two describes the
  // same request.
  std::vector<std::shared_ptr<ProtocolStruct>> sent_;
  std::vector<std::string> events_;
  // Kept apart from opened_ so that a test can tell which of the two ways of opening a link a
  // screen chose.
  std::vector<std::string> openedWithoutToolBar_;
  std::vector<std::string> cleared_;
  std::vector<std::string> opened_;
  bool failAll_ = false;
  // Last, so it is destroyed before the application, the storage and the vectors.
  Window window_;
};

// Two list screens live in one navigation stack: the full list, and above it the unconfirmed list
// that its reminder row opens. Confirming in the upper one has to change the count and the row of
// the lower one without another list request.
TEST_F(HomeworkScreensTest, AParentConfirmsInTheUnconfirmedListAndTheOpenerFollows) {
  auto screen = showList(20011);
  EXPECT_EQ(cleared_, std::vector<std::string>{"main.homework"});
  EXPECT_EQ(count("GetHomeworkListReq"), 1u);
  // Section 0 holds the reminder and section 1 the homework. The lookup of cell {0, 0} below
  // depends on this, hence the assert.
  ASSERT_EQ(screen->numberOfSections(*screen->tableView()), 2) << "the reminder row";
  auto* reminder = dynamic_cast<QKLUnreadTableViewCell*>(screen->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(reminder);
  EXPECT_EQ(reminder->messageLabel()->text().toStdString(), "您还有5份作业未确认");
  EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty()) << "parents publish nothing";

  screen->didSelectRow(*screen->tableView(), {0, 0});
  test::settle();
  auto unchecked = std::dynamic_pointer_cast<HomeworkViewController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(unchecked && unchecked->isMyUnchecked());
  EXPECT_EQ(unchecked->title(), "未确认作业");
  EXPECT_EQ(unchecked->numberOfSections(*unchecked->tableView()), 1) << "no reminder there";
  EXPECT_EQ(unchecked->viewModel()->homeWorkCount(), 5);
  auto* cell = rowCell(*unchecked, 0);
  ASSERT_TRUE(cell);
  // Copied before the click, because the row may be changed or removed by the confirmation.
  const int64_t id = cell->model()->dataId;
  EXPECT_EQ(cell->confirmButton()->title(), "确认完成");
  // Taken after both screens have loaded, so the comparison at the end sees only requests caused
  // by the confirmation.
  const size_t lists = count("GetHomeworkListReq");
  QTest::mouseClick(cell->confirmButton(), Qt::LeftButton);
  test::settle();
  EXPECT_EQ(events_.back(), "20200_01");
  // The server's own record is checked as well as the screens, so a change made only on screen
  // would not pass.
  EXPECT_EQ(service_.confirmedBy(id).count(20011), 1u);
  // Five were unconfirmed and one has just been confirmed: 5 - 1 = 4.
  EXPECT_EQ(screen->viewModel()->uncheckCount(), 4) << "the opener's count";
  EXPECT_EQ(screen->viewModel()->homeworkById(id)->state(), 2) << "and its row";
  EXPECT_EQ(count("GetHomeworkListReq"), lists) << "without a fetch";
  EXPECT_FALSE(cell->model()->showDeletedButton);
}

// Each homework ends with a line across the list, so a row's button is not read as the next row's.
TEST_F(HomeworkScreensTest, EveryRowEndsWithALineAcrossTheList) {
  auto screen = showList(20011);
  for (int row = 0; row < 3; ++row) {
    HomeworkImageCell* cell = rowCell(*screen, row);
    ASSERT_TRUE(cell);
    // Renders the cell to a picture and samples its lowest pixel row at the left edge, the middle
    // and the right edge. A line inset on either side, or drawn short of the bottom, fails at one
    // of them.
    const QImage picture = cell->grab().toImage();
    for (int x : {0, picture.width() / 2, picture.width() - 1}) {
      EXPECT_EQ(picture.pixelColor(x, picture.height() - 1), QColor(0xe5, 0xe5, 0xe5)) << "row " << row << " at " << x;
    }
  }
}

// Web addresses and phone numbers in a homework's text are links of its row, over their own
// characters.
TEST_F(HomeworkScreensTest, AddressesInAHomeworksTextAreLinksOfItsRow) {
  auto screen = showList(20011);
  const int rows = screen->tableView()->numberOfRows(screen->numberOfSections(*screen->tableView()) - 1);
  int linked = 0;
  for (int row = 0; row < rows; ++row) {
    HomeworkImageCell* cell = rowCell(*screen, row);
    ASSERT_TRUE(cell);
    const QString text = cell->contentLabel()->text();
    // indexOf gives -1 when the text holds no web address; such a row must have no links at all.
    const qsizetype at = text.indexOf(QStringLiteral("https://"));
    if (at < 0) {
      EXPECT_TRUE(cell->contentLabel()->links().empty()) << text.toStdString();
      continue;
    }
    // An assert and not an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(cell->contentLabel()->links().size(), 1u) << text.toStdString();
    const LabelLink& link = cell->contentLabel()->links().front();
    // A link's location counts in the same units as QString's indexes, so it can be compared with
    // indexOf and passed to mid() unchanged.
    EXPECT_EQ(link.location, at);
    const QString address = text.mid(link.location, link.length);
    // The link has to end where the address ends: a range that ran on into the following words
    // would contain a space.
    EXPECT_TRUE(address.startsWith(QStringLiteral("https://")) && !address.contains(QChar(' '))) << address.toStdString();
    EXPECT_EQ(link.target.value_or(""), address.toStdString());
    ++linked;
  }
  // Without this the loop would also pass on a list in which no text has an address.
  EXPECT_GT(linked, 0) << "the demo homework with an address is listed";
}

// The teacher's list is opened for class 301 only. The row's button leads to the completion status
// here, where a parent's confirms, and the delete button asks before it removes the homework from
// both server and list.
TEST_F(HomeworkScreensTest, TheTeacherDeletesAndOpensTheCompletionStatusOfHisHomework) {
  auto screen = showList(20001, 301);
  EXPECT_FALSE(screen->navigationItem()->rightBarButtonItems().empty()) << "布置作业";
  for (const auto& h : *screen->viewModel()->homeworkArray()) {
    // A homework can be given to several classes, so it belongs in the list when at least one of
    // its classes is 301.
    bool in301 = false;
    for (const auto& info : *h->classInfos()) in301 = in301 || info->classId() == 301;
    EXPECT_TRUE(in301) << "class 301's list";
  }
  auto* cell = rowCell(*screen, 0);
  ASSERT_TRUE(cell);
  const int64_t id = cell->model()->dataId;
  EXPECT_EQ(cell->confirmButton()->title(), "查看反馈");
  QTest::mouseClick(cell->confirmButton(), Qt::LeftButton);
  test::settle();
  auto status = std::dynamic_pointer_cast<QKLReadStatusController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(status);
  EXPECT_EQ(count("GetHomeworkCheckFeedbackReq"), 1u);
  // Back to the list, since the delete button to be tapped next is on its row.
  screen->navigationController()->popViewController(false);
  test::settle();

  // The cell is looked up again because the table may have renewed its cells while the other
  // screen was on top.
  cell = rowCell(*screen, 0);
  ASSERT_TRUE(cell->deleteButton()->isVisible());
  QTest::mouseClick(cell->deleteButton(), Qt::LeftButton);
  test::settle();
  // The question may be presented by the list or by the navigation controller around it, so both
  // are tried. The cast gives null when neither presents an AlertController.
  auto* box = dynamic_cast<AlertController*>(screen->presentedViewController()
                                                 ? screen->presentedViewController()
                                                 : screen->navigationController()->presentedViewController());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->alertTitle(), "确定删除家庭作业吗？");
  // Index 1 is the action that goes through with deleting: only after it does the test expect the
  // homework gone.
  box->performAction(1);
  test::settle();
  EXPECT_FALSE(service_.exists(id));
  EXPECT_FALSE(screen->viewModel()->homeworkById(id));
}

// Follows a counter of text layouts instead of timing: it may grow on the first showing and on a
// new width, and must stand still on reloads, scrolling and a second list at the same width.
TEST_F(HomeworkScreensTest, RowsAreMeasuredOncePerWidthNotOnReloadsScrollingOrTheListMadeAgain) {
  // Measured rows are shared beyond one screen, so those left by an earlier test have to go, or
  // the first showing might lay out nothing.
  HomeworkImageCell::forgetMeasuredRows();
  const int64_t before = HomeworkImageCell::textLayouts();
  auto screen = showList(20011);
  TableView& table = *screen->tableView();
  const int64_t rows = screen->viewModel()->homeWorkCount();
  ASSERT_GT(rows, 1);
  // The count after the first showing is the reference for the rest of the test.
  const int64_t shown = HomeworkImageCell::textLayouts();
  EXPECT_GT(shown, before);

  table.reloadData();
  // Going to the last row and back makes the table ask for cells at both ends, which would show up
  // as new layouts if cells measured for themselves.
  ASSERT_TRUE(rowCell(*screen, static_cast<int>(rows - 1)));
  auto* first = rowCell(*screen, 0);
  ASSERT_TRUE(first);
  first->layoutIfNeeded();
  EXPECT_EQ(HomeworkImageCell::textLayouts(), shown) << "reloads, scrolling and the cells' layout read the measured rows";

  window_.setRootViewController(nullptr);
  // The first screen is released by this assignment, and table still refers to that screen's
  // table, so it must not be used from here on.
  screen = showList(20011);
  EXPECT_EQ(screen->viewModel()->homeWorkCount(), rows);
  EXPECT_EQ(HomeworkImageCell::textLayouts(), shown) << "the list made again finds its rows measured";

  // A text can wrap differently at another width, so the measurements for the old width cannot
  // serve. 45 is simply a visible change of width.
  window_.resize(Window::kDefaultSize.width() + 45, Window::kDefaultSize.height());
  test::settle();
  EXPECT_GT(HomeworkImageCell::textLayouts(), shown) << "another width measures again";
  window_.resize(Window::kDefaultSize);
  test::settle();
}

// A row is as high as its label draws the text, and folds only a text its label lays out in more
// than twelve lines: texts of exactly twelve lines, wrapped or broken, show no "查看全文".
TEST(HomeworkImageCellText, TakesTheLinesItsLabelLaysOut) {
  // This is a plain TEST without the fixture, so it has to make sure of an application itself
  // before it builds a Label.
  test::application();
  const double width = Window::kDefaultSize.width();
  // A label set up apart from the cell serves as the measure of truth: the cell's row height and
  // fold decision are compared with what this label needs for the same text. Font, wrapping and
  // width have to match those of the row's text, or the two would disagree for no real reason.
  Label label;
  label.setTextFont(systemFont(16));
  // Zero lifts the limit on lines, so the label reports the height of the whole text.
  label.setNumberOfLines(0);
  label.setLineBreakMode(LineBreakMode::kWordWrap);
  const auto drawnHeight = [&](const std::string& text) {
    label.setText(text);
    // The text gets the row's width less 20. The height of 1e6 is only large enough never to limit
    // the result.
    return label.sizeThatFits(QSizeF(width - 20, 1e6)).height();
  };
  const double oneLine = drawnHeight("一");
  const auto heightOf = [&](const std::string& text) {
    HomeworkRow row;
    row.dataId = 1;
    row.dateString = "12月15日";
    row.content = text;
    // Unfolded, so that the height covers the whole text even where a folded row would be cut.
    row.unfolded = true;
    return HomeworkImageCell::heightForRow(row, width);
  };
  // The height of a row with a one-line text. Subtracting it cancels the parts of the row that do
  // not depend on the text. With three lines of height h, the row grows by 2h over this base, and
  // the label by 2h over oneLine.
  const double base = heightOf("一");

  std::vector<std::string> texts;
  // Line counts just below, at and just above the fold limit of twelve, made with explicit breaks.
  for (int lines : {1, 11, 12, 13}) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += (i ? "\n" : "") + std::string("第") + std::to_string(i + 1) + "题 背诵课文";
    texts.push_back(text);
  }
  std::string words;
  std::string chinese;
  // Both texts grow by one phrase each round and every stage is kept, so their wrapped line counts
  // climb in small steps past twelve. With the four broken texts this makes 4 + 2 * 60 = 124
  // cases.
  for (int i = 0; i < 60; ++i) {
    words += "read the unit " + std::to_string(i) + " again, ";
    chinese += "请同学们完成第三单元练习，";
    texts.push_back(words);
    texts.push_back(chinese);
  }
  int atTwelve = 0;
  for (const auto& text : texts) {
    // The cases share dataId 1, so what was measured for the previous text is dropped before the
    // next one is asked for.
    HomeworkImageCell::forgetMeasuredRows();
    HomeworkRow row;
    row.dataId = 1;
    row.content = text;
    const double drawn = drawnHeight(text);
    // Rounded to the nearest whole, since a label's height need not be an exact multiple of the
    // height of one line.
    const int drawnLines = static_cast<int>(std::lround(drawn / oneLine));
    if (drawnLines == HomeworkImageCell::kFoldedLines) ++atTwelve;
    // Strictly more than the limit: 12 lines stay open, 13 fold.
    EXPECT_EQ(HomeworkImageCell::needsFold(row, width), drawnLines > HomeworkImageCell::kFoldedLines) << text;
    if (drawnLines <= HomeworkImageCell::kFoldedLines) {
      // Compared only up to the limit, with one unit of tolerance for rounding in the two ways of
      // measuring.
      EXPECT_NEAR(heightOf(text) - base, drawn - oneLine, 1.0) << text;
    }
  }
  // The text with twelve explicit breaks accounts for one; asking for two means that a wrapped
  // text has to land on exactly twelve lines as well.
  EXPECT_GE(atTwelve, 2) << "texts of exactly twelve lines are among the cases";
}

// For pupil 20021 the guide takes the place of homework: the list under it is empty and cannot be
// scrolled.
TEST_F(HomeworkScreensTest, PupilsSeeTheBuyGuideOverTheList) {
  auto screen = showList(20021);
  ASSERT_TRUE(screen->guide());
  EXPECT_FALSE(screen->tableView()->isScrollEnabled());
  EXPECT_EQ(screen->viewModel()->homeWorkCount(), 0);
}

// Homework 900 has two papers. Turning a page tells by its result whether there was one to turn
// to, and the state given, 2, decides which buttons are offered.
TEST_F(HomeworkScreensTest, PapersPageOneAtATimeAndOfferTheStatesButtons) {
  auto screen = showPapers(900, 2);
  ASSERT_EQ(screen->numberOfPapers(), 2);
  ASSERT_TRUE(screen->currentPage());
  EXPECT_EQ(screen->currentPage()->pageIndex(), 0);
  EXPECT_FALSE(screen->turnPage(-1)) << "nothing before the first";
  EXPECT_TRUE(screen->turnPage(1));
  EXPECT_EQ(screen->currentPage()->pageIndex(), 1);
  EXPECT_FALSE(screen->turnPage(1)) << "nothing after the last";
  EXPECT_EQ(buttons(*screen), (std::vector<std::string>{"采纳", "拒绝", "错批反馈"}));

  // The marks follow the toggle, also on pages made later.
  QTest::mouseClick(screen->showButton(), Qt::LeftButton);
  EXPECT_FALSE(screen->currentPage()->showMarker());
  screen->turnPage(-1);
  EXPECT_FALSE(screen->currentPage()->showMarker());
}

// A tap on the paper's photo (not on a mark) enlarges it: the browser over every paper, at the
// tapped one.
TEST_F(HomeworkScreensTest, TappingAPapersPhotoOpensTheBrowserAtThatPaper) {
  auto screen = showPapers(900, 2);
  ASSERT_TRUE(screen->turnPage(1));
  Button* photo = screen->currentPage()->photoButton();
  ASSERT_TRUE(photo);
  EXPECT_FALSE(photo->isHidden());
  EXPECT_GT(photo->width(), 100) << "it covers the picture";
  // QTest clicks the centre unless told otherwise, and a mark could lie there; a point near the
  // corner meets the photo button itself.
  QTest::mouseClick(photo, Qt::LeftButton, {}, QPoint(5, 5));
  test::settle();
  auto browser = screen->photoBrowser();
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->presentingViewController()) << "shown";
  ASSERT_EQ(browser->photos().size(), 2u);
  // The browser's photos are compared with the papers index by index, so both their number and
  // their order count.
  const auto papers = *screen->viewModel()->paperList().value();
  EXPECT_EQ(browser->photos()[0].url, papers[0]->imageURL().value_or(""));
  EXPECT_EQ(browser->photos()[1].url, papers[1]->imageURL().value_or(""));
  EXPECT_EQ(browser->currentPhotoIndex(), 1);
  // Photo 0 is tied to the image view of page 1 here, because the source is the page on screen and
  // not the page of the photo itself.
  EXPECT_EQ(browser->photos()[0].sourceView.data(), screen->currentPage()->annotateImageView()->imageView());
}

// The popup starts with the first of three reasons chosen; another one is picked and confirmed.
// The server then moves from state 2 to 5, the hub announces the homework's id, and the refuse
// button goes while adopt stays.
TEST_F(HomeworkScreensTest, RefusingNeedsAReasonAndMovesTheStateOn) {
  auto screen = showPapers(900, 2);
  std::vector<int64_t> refused;
  // Listens on the hub as another screen would. The vector shows both which homework was announced
  // and that it was announced only once.
  hub_->answerHasRefuse().signal().subscribeNext([&refused](const int64_t& id) { refused.push_back(id); });
  QTest::mouseClick(screen->action(1), Qt::LeftButton);
  test::settle();
  auto* popup = screen->refuseController();
  ASSERT_TRUE(popup);
  ASSERT_EQ(popup->radioButtons().size(), 3u);
  EXPECT_TRUE(popup->radioButtons()[0]->isSelected()) << "the first reason at first";
  QTest::mouseClick(popup->radioButtons()[1], Qt::LeftButton);
  // The reason is the title of the chosen button, so changing a title changes the reason that is
  // sent.
  EXPECT_EQ(popup->refuseReason(), popup->radioButtons()[1]->title());
  QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
  test::settle();
  EXPECT_EQ(service_.reviewState(900), 5);
  EXPECT_EQ(refused, std::vector<int64_t>{900});
  EXPECT_EQ(buttons(*screen), (std::vector<std::string>{"采纳", "错批反馈"}));
}

// Goes through the popup up to the server's record of the rating and comment, then tries a second
// adoption that the server has to refuse.
TEST_F(HomeworkScreensTest, AdoptingSendsTheRatingAndAWholeCommentOnce) {
  auto screen = showPapers(902, 5);
  QTest::mouseClick(screen->action(0), Qt::LeftButton);
  test::settle();
  auto* popup = screen->adoptController();
  ASSERT_TRUE(popup);
  // The rating follows from where the bar is hit: 60 from its left edge gives 3.
  QTest::mouseClick(popup->ratingBar(), Qt::LeftButton, {}, QPoint(60, 12));
  EXPECT_EQ(popup->rate(), 3);
  // 29 units and an emoji of two: the emoji does not fit and is left out whole.
  const std::string comment = std::string(29, 'a') + "\xF0\x9F\x98\x80";
  // As a QString the emoji is a pair of surrogates. Cutting the text by units alone could keep the
  // first half and leave an invalid character at the end.
  popup->textView()->insertPlainText(QString::fromStdString(comment));  // a paste
  EXPECT_EQ(popup->textView()->textString(), std::string(29, 'a'));
  QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
  test::settle();
  EXPECT_EQ(service_.reviewState(902), 4);
  EXPECT_EQ(service_.lastAdoptComment(), std::string(29, 'a'));
  EXPECT_EQ(buttons(*screen), std::vector<std::string>{"错批反馈"}) << "state 4";

  // A second adoption is refused by the server; the state stays.
  auto again = showPapers(902, 5);
  // Opened with 5, but the server already holds 4; the loaded reply wins over the value passed in.
  EXPECT_EQ(again->viewModel()->state(), 4) << "the reply's state";
  std::optional<Error> failed;
  // Called on the view model directly, since state 4 no longer offers the adopt button. The
  // handler stores the error so that it can be checked after settle().
  again->viewModel()->adoptAnswerWithHomeworkId(902, 5, false, std::nullopt)
      .subscribe([](const auto&) {}, [&failed](const Error& e) { failed = e; });
  test::settle();
  EXPECT_TRUE(failed);
  EXPECT_EQ(service_.reviewState(902), 4);
}

// The appeal screen shows the paper on screen with its marks as icons: a state-1 mark is chosen
// by a tap (the complaint icon) and given back by a second; an explained mark points to its own
// page; the chosen marks go in the paper's order, the screen closes and says "发送成功！".
TEST_F(HomeworkScreensTest, AnAppealChoosesMarksOnThePhotoAndSendsThemInPaperOrder) {
  auto screen = showPapers(900, 2);
  ASSERT_TRUE(screen->turnPage(1));
  screen->appealAction();
  test::settle();
  auto appeal = std::dynamic_pointer_cast<QKLAnswerFeedbackController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(appeal);
  // Compares pointers: the appeal works on the very paper object of the page shown, here index 1
  // after the turn.
  EXPECT_EQ(appeal->paper(), (*screen->viewModel()->paperList().value())[1]) << "the paper on screen";
  ASSERT_EQ(appeal->markerList().size(), 3u);
  EXPECT_EQ(appeal->annotateImageView()->annotations().size(), 3u) << "every mark of a state drawn";
  EXPECT_EQ(appeal->annotateImageView()->imageURL(), appeal->paper()->imageURL().value_or(""));

  // 9011 state 1, 9005 state 5 (text), 9003 state 3 (complaint).
  const auto ticket = appeal->annotationOf(9011);
  ASSERT_TRUE(ticket && ticket->view);
  EXPECT_EQ(ticket->view->accessibleName(), QStringLiteral("第9011处批改"));
  // Keeps the mark's original icon, to check later that a second tap brings back exactly this one.
  const Image first = ticket->image;
  // With no mark chosen, submitting shows a hint. The overlay is checked to exist first because
  // its text is read through the pointer.
  appeal->submit();
  ASSERT_TRUE(ProgressOverlay::current());
  EXPECT_EQ(ProgressOverlay::current()->labelText().toStdString(), QKLAnswerFeedbackController::kNoneChosenText);
  QTest::mouseClick(ticket->view, Qt::LeftButton, {}, ticket->view->rect().center());
  EXPECT_EQ(appeal->chosenIds(), std::vector<int64_t>{9011});
  EXPECT_TRUE(ticket->image == Image::named("homework_complain"));
  QTest::mouseClick(ticket->view, Qt::LeftButton, {}, ticket->view->rect().center());
  EXPECT_TRUE(appeal->chosenIds().empty());
  EXPECT_TRUE(ticket->image == first) << "its own icon again";
  // tapMark stands for the tap and takes a mark's id, so this step needs no view to click on.
  appeal->tapMark(9005);
  EXPECT_TRUE(appeal->chosenIds().empty()) << "a text mark is not appealed";
  appeal->tapMark(9011);
  // The mark object is shared with the papers screen. Were the choice written into it, leaving the
  // appeal without sending would still change what that screen shows.
  EXPECT_EQ(appeal->markerList()[0]->state(), 1) << "the choice stays the screen's own";

  const size_t before = sent_.size();
  // Two calls before settle(), as with two quick taps. before + 1 then means that the second one
  // sent nothing.
  appeal->submit();
  appeal->submit();
  test::settle();
  ASSERT_EQ(sent_.size(), before + 1) << "one request however often tapped";
  auto sent = std::dynamic_pointer_cast<ZQPostAnswerFeedbackReq>(sent_.back());
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->homeworkId(), 900);
  EXPECT_EQ(*sent->markerList(), std::vector<int64_t>{9011});
  ASSERT_TRUE(ProgressOverlay::current());
  EXPECT_EQ(ProgressOverlay::current()->labelText(), QStringLiteral("发送成功！"));
  EXPECT_EQ(screen->navigationController()->topViewController().get(), screen.get()) << "closed";
  // The papers screen holds the same homework, and its mark now reads as appealed without the
  // papers being fetched again.
  EXPECT_EQ((*screen->viewModel()->paperList().value())[1]->markList()->front()->isFeedback(), 1) << "announced";
  // The first paper still has one.
  EXPECT_EQ(buttons(*screen), (std::vector<std::string>{"采纳", "拒绝", "错批反馈"}));
}

// Two ways in which an appeal does not go out: an explained mark cannot be chosen and gives a hint
// instead, and a failed request leaves the screen open with its choice, ready to send again.
TEST_F(HomeworkScreensTest, AnExplainedMarkPointsToItsPageAndAFailedAppealKeepsTheChoice) {
  auto screen = showPapers(900, 2);
  screen->appealAction();
  test::settle();
  auto appeal = std::dynamic_pointer_cast<QKLAnswerFeedbackController>(screen->navigationController()->topViewController());
  ASSERT_TRUE(appeal);
  appeal->tapMark(9002);  // explained
  ASSERT_TRUE(ProgressOverlay::current());
  EXPECT_EQ(ProgressOverlay::current()->labelText().toStdString(), QKLAnswerFeedbackController::kExplainedText);
  EXPECT_TRUE(appeal->chosenIds().empty());
  appeal->tapMark(9001);
  // Switched on only now, so that the papers have loaded and just the appeal fails.
  failAll_ = true;
  appeal->submit();
  test::settle();
  EXPECT_EQ(screen->navigationController()->topViewController().get(), appeal.get()) << "stays open";
  EXPECT_EQ(appeal->chosenIds(), std::vector<int64_t>{9001});
  // The sending flag blocks a second request, so it has to be cleared on failure too, or the
  // screen could never send again.
  EXPECT_FALSE(appeal->isSending()) << "may send again";
}

// Checks the icon table as a plain function first, then follows an explained mark from the tap to
// the link and to the single-mark screen.
TEST_F(HomeworkScreensTest, MarksMapToTheirIconsAndTheExplanationOpensItsLink) {
  struct Case {
    int16_t state;
    int16_t feedback;
    // No value means that the mark gets no icon.
    std::optional<std::string> icon;
  };
  // In state 1 the feedback flag changes the icon: 0 gives the ticket and 1 the complaint, the
  // same icon as state 3. State 2 keeps its review icon with the flag set. States 0 and 9 stand
  // for values without an icon.
  const Case cases[] = {{0, 0, std::nullopt},
                        {1, 0, "homeworkreview_ticket"},
                        {1, 1, "homework_complain"},
                        {2, 1, "homeworkreview_review"},
                        {3, 0, "homework_complain"},
                        {4, 0, "homework_audio_3"},
                        {5, 0, "homework_text"},
                        {9, 0, std::nullopt}};
  for (const Case& c : cases) {
    ZQCheckMark mark;
    mark.setState(c.state);
    mark.setIsFeedback(c.feedback);
    EXPECT_EQ(QKLZQPaperController::iconName(mark), c.icon) << c.state << "/" << c.feedback;
  }
  auto screen = showPapers(900, 2);
  const auto papers = screen->viewModel()->paperList().value();
  ASSERT_TRUE(papers);
  std::shared_ptr<ZQCheckMark> explained;
  // Looks for the explained mark by its state, not by a fixed index, so the demo data may change
  // its order.
  for (const auto& mark : *(*papers)[0]->markList()) {
    if (mark->state() == 2) explained = mark;
  }
  ASSERT_TRUE(explained);
  screen->currentPage()->tapMark(explained);
  ASSERT_EQ(opened_.size(), 1u);
  // rfind with start 0 matches only at the beginning, so this is a prefix test. The rest of the
  // address carries the mark itself and is left unchecked.
  EXPECT_EQ(opened_[0].rfind("qkl://homeworkpapers?@marker=", 0), 0u) << opened_[0];

  // The single-mark screen of that link asks for the one paper and offers the feedback.
  auto single = QKLZQPapersController::instantiate(services(20011));
  // Set before the screen goes on the window: the mark is what makes it ask for a single paper
  // instead of a homework's list.
  single->setMarker(explained);
  window_.setRootViewController(std::make_shared<NavigationController>(single));
  test::settle();
  EXPECT_EQ(requests_.back(), "GetPaperReq");
  EXPECT_EQ(buttons(*single), std::vector<std::string>{"讲解反馈"});
  // No settle() follows, so the button has to change while the hub's signal is being delivered.
  hub_->explainFeedback().sendNext(explained->markId());
  EXPECT_EQ(buttons(*single), std::vector<std::string>{"已反馈"});
  EXPECT_FALSE(single->action(0)->isEnabled());
}

// Runs the feedback screen on top of the single-mark screen: reasons arrive as route values, ticks
// are turned into ids, and a successful send closes the screen and changes the button below. A
// refused send has to leave the screen open.
TEST_F(HomeworkScreensTest, ExplanationFeedbackSendsTheTickedReasonsInListOrderAndCloses) {
  auto single = QKLZQPapersController::instantiate(services(20011));
  std::shared_ptr<ZQCheckMark> explained;
  {
    auto papers = showPapers(900, 2);
    for (const auto& mark : *(*papers->viewModel()->paperList().value())[0]->markList()) {
      // The shared pointer keeps the mark alive after its papers screen is replaced on the window.
      if (mark->state() == 2) explained = mark;
    }
  }
  ASSERT_TRUE(explained);
  single->setMarker(explained);
  auto navigation = std::make_shared<NavigationController>(single);
  window_.setRootViewController(navigation);
  test::settle();
  // A copy of the reasons, used below as the order that the sent ids have to follow.
  const auto offered = single->viewModel()->feedbackReasons();
  ASSERT_EQ(offered.size(), 3u);

  // A link's list may carry anything: only the reason records are offered.
  ArchiveValue linked = archiveEncode(offered);
  // Makes four entries of which three are reasons; the screen has to end up with three and not
  // fail on the string.
  linked.items().push_back(ArchiveValue::string("not a reason"));
  auto screen = QKLExplainFeedbackController::instantiate(services(20011));
  screen->setRouteValue("reasons", linked);
  screen->setRouteValue("markerId", RouteValue{explained->markId()});
  navigation->pushViewController(screen, false);
  test::settle();
  ASSERT_EQ(screen->reasons().size(), 3u);
  EXPECT_EQ(screen->titleForHeader(*screen->tableView(), 0), "请选择反馈的理由");

  const size_t before = requests_.size();
  // The same row twice: the first tap ticks it and the second unticks it, so send() meets an empty
  // choice.
  screen->didSelectRow(*screen->tableView(), {0, 1});
  screen->didSelectRow(*screen->tableView(), {0, 1});
  screen->send();
  test::settle();
  EXPECT_EQ(requests_.size(), before) << "nothing ticked, nothing sent";

  // Row 2 is ticked before row 0, yet the ids are expected in the order 0, 2: the choice is read
  // out in list order, not in the order of the taps.
  screen->didSelectRow(*screen->tableView(), {0, 2});
  screen->didSelectRow(*screen->tableView(), {0, 0});
  EXPECT_EQ(screen->chosenIds(), (std::vector<int32_t>{offered[0]->reasonId(), offered[2]->reasonId()}));
  // Watches whether the screen is really released once it has closed; a callback still holding it
  // would keep this pointer from expiring.
  std::weak_ptr<QKLExplainFeedbackController> gone = screen;
  screen->send();
  // From here the test holds no strong reference, so the screen has to live through its own
  // request without help from the test.
  screen.reset();
  test::settle();
  ASSERT_EQ(requests_.back(), "PostPaperFeedbackReq");
  auto sent = std::dynamic_pointer_cast<ZQPostPaperFeedbackReq>(sent_.back());
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->homeworkIdIsSet()) << "no homework id 0: the server finds it from the mark";
  EXPECT_EQ(*sent->reasonList(), (std::vector<int32_t>{offered[0]->reasonId(), offered[2]->reasonId()}));
  // An empty note is sent as a field that is set to empty text, which is not the same as a missing
  // field.
  EXPECT_EQ(sent->note(), std::optional<std::string>(""));
  EXPECT_EQ(navigation->topViewController(), single) << "the screen closes after the feedback";
  EXPECT_EQ(buttons(*single), std::vector<std::string>{"已反馈"});
  EXPECT_TRUE(gone.expired());

  // The server refuses a second feedback with reasons it did not offer; the screen stays.
  auto again = QKLExplainFeedbackController::instantiate(services(20011));
  auto stray = std::make_shared<ZQReason>();
  // An id that is not among the reasons offered for this mark, so that the server refuses the
  // feedback and the failure path runs.
  stray->setReasonId(99);
  stray->setContent("别的理由");
  again->setReasons({stray});
  again->setMarkerId(explained->markId());
  navigation->pushViewController(again, false);
  test::settle();
  EXPECT_FALSE(again->isChosen(0)) << "every opening starts unticked";
  again->didSelectRow(*again->tableView(), {0, 0});
  again->send();
  test::settle();
  EXPECT_EQ(navigation->topViewController(), again);
  EXPECT_FALSE(again->isSending()) << "the parent can send again";
}

// Checks the rule asked before each edit. An edit passes when the resulting text is within 130
// units or when it does not lengthen the text.
TEST_F(HomeworkScreensTest, TheExplanationNoteTakesAtMost130UnitsButAlwaysLetsEditsThrough) {
  auto screen = QKLExplainFeedbackController::instantiate(services(20011));
  window_.setRootViewController(std::make_shared<NavigationController>(screen));
  test::settle();
  GrowingTextView& note = *screen->textView();
  const std::string full(130, 'a');
  struct Case {
    std::string text;
    // The range of the present text that the edit replaces; a length of 0 is a plain insertion.
    int location, length;
    QString replacement;
    bool allowed;
  };
  // The new length is the text less the range plus the replacement. 129 + 1 = 130 passes, 130 + 1
  // does not, and 120 + 11 = 131 is refused as a whole. 140 - 1 = 139 is still over the limit but
  // passes, because refusing it would leave the user unable to shorten the text.
  const Case cases[] = {
      {std::string(129, 'a'), 129, 0, "b", true},
      {full, 130, 0, "b", false},
      {full, 0, 1, "", true},            // a deletion
      {full, 0, 2, "bc", true},          // an edit that does not lengthen
      {std::string(120, 'a'), 120, 0, QString(11, 'x'), false},  // a paste past the limit, refused whole
      {std::string(140, 'a'), 0, 1, "", true},  // already past (set from code): shrinking passes
  };
  for (const Case& c : cases) {
    note.setText(c.text);
    EXPECT_EQ(screen->shouldChangeText(note, c.location, c.length, c.replacement), c.allowed)
        << c.text.size() << " +" << c.replacement.toStdString();
  }
  note.setText("");
  // The field needs the focus first, or the later check that it lost the focus would prove
  // nothing.
  ASSERT_TRUE(note.becomeFirstResponder());
  // The line break is allowed as an edit and has a side effect: the field gives up the focus.
  EXPECT_TRUE(screen->shouldChangeText(note, 0, 0, "\n")) << "the line break stays";
  EXPECT_FALSE(note.isFirstResponder()) << "and closes the keyboard";
}

std::shared_ptr<ZQServiceStatus> statusOf(int32_t state) {
  auto status = std::make_shared<ZQServiceStatus>();
  status->setState(state);
  return status;
}

// Tests the model alone, with a send that builds its own reply. In each case exactly one of the
// full-screen, empty and content views is wanted. States 2 and 4 choose between content and empty
// by the entries; 0 and 3 show content when there are entries; state 1 stays full screen even with
// them. The tips need entries and a state other than 2.
TEST(GradeAnalyzeModelTest, TheServiceStateAndTheEntriesChooseThePage) {
  struct Case {
    int32_t state;  // -1: no status
    bool entries;
    bool fullScreen, empty, content, tips, expiring;
  };
  const Case cases[] = {
      {-1, false, true, false, false, false, false}, {0, true, false, false, true, true, false},
      {1, true, true, false, false, true, false},    {1, false, true, false, false, false, false},
      {2, true, false, false, true, false, false},   {2, false, false, true, false, false, false},
      {3, true, false, false, true, true, false},    {3, false, true, false, false, false, false},
      {4, true, false, false, true, true, true},     {4, false, false, true, false, false, true},
  };
  for (const Case& c : cases) {
    HomeworkServices services;
    // Takes the case by value, so the closure does not depend on the loop variable.
    services.send = [c](std::shared_ptr<ProtocolStruct>) {
      auto reply = std::make_shared<ZQGetLearningAnalysisListRsp>();
      std::vector<std::shared_ptr<ZQLearningAnalysis>> list;
      if (c.entries) list.push_back(ZQLearningAnalysis::initWithAnalysisId(1, std::string("a"), 0, false));
      // The list is set even when it is empty, so a case without entries means an empty list and
      // not a missing one.
      reply->setAnalysisList(std::make_shared<std::vector<std::shared_ptr<ZQLearningAnalysis>>>(list));
      // For -1 the status is left out of the reply altogether, which the model has to tell apart
      // from state 0.
      if (c.state >= 0) reply->setServiceStatus(statusOf(c.state));
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    };
    QKLGradeAnalyzeModel model(services);
    // The handlers are empty because the model itself keeps the reply. send answers at once, so
    // the getters can be read straight after this call without settle().
    model.getLearningAnalysisList().subscribe([](const auto&) {}, [](const Error&) {}, [] {});
    EXPECT_EQ(model.needShowFullSreenView(), c.fullScreen) << c.state << "/" << c.entries;
    EXPECT_EQ(model.needShowEmptyView(), c.empty) << c.state << "/" << c.entries;
    EXPECT_EQ(model.needShowContentView(), c.content) << c.state << "/" << c.entries;
    EXPECT_EQ(model.needShowTipsView(), c.tips) << c.state << "/" << c.entries;
    EXPECT_EQ(model.isExpiredSoon(), c.expiring) << c.state << "/" << c.entries;
  }
}

class LearningAnalysisScreenTest : public HomeworkScreensTest {
 protected:
  // Adds a fixed telephone number to the services, so that the address opened by the phone button
  // is known, then shows the screen as the root.
  std::shared_ptr<QKLLearningAnalysisController> showAnalyses(int64_t viewer) {
    auto s = services(viewer);
    s.serviceTel = [] { return std::string("400-000-0000"); };
    auto screen = QKLLearningAnalysisController::instantiate(s);
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
};

// A parent with a valid service gets the content page. When the hub announces an analysis as read,
// its red dot disappears while the number of list requests stays at one.
TEST_F(LearningAnalysisScreenTest, AParentWithTheServiceSeesHerAnalysesAndReadingOneDropsItsDot) {
  auto screen = showAnalyses(20011);
  EXPECT_EQ(count("GetLearningAnalysisListReq"), 1u);
  EXPECT_EQ(screen->page(), QKLLearningAnalysisController::Page::kContent);
  QKLGradeAnalyzeController* list = screen->contentController();
  TableView& table = *list->tableView();
  ASSERT_EQ(list->numberOfRows(table, 0), 3);
  EXPECT_EQ(list->heightForHeader(table, 0), 0) << "a valid service shows no bar";
  auto* first = dynamic_cast<QKLGradeAnalyzeCell*>(table.cellForRow({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->redDot()->isHidden());
  EXPECT_EQ(first->time()->text().toStdString(), QKLGradeAnalyzeModel::createTime(1765800000));
  EXPECT_EQ(list->serviceNum()->text().toStdString(), "咨询。您的服务账号为:880011");
  QTest::mouseClick(list->telBtn(), Qt::LeftButton);
  EXPECT_EQ(opened_, std::vector<std::string>{"telprompt://400-000-0000"});

  // Sent by the test in place of the screen that shows the analysis.
  hub_->learningAnalysisRedDot().sendNext(list->viewModel()->analysisList()[0]->analysisId());
  test::settle();
  // Looked up again, because the update may have given the row another cell.
  first = dynamic_cast<QKLGradeAnalyzeCell*>(table.cellForRow({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->redDot()->isHidden());
  EXPECT_EQ(count("GetLearningAnalysisListReq"), 1u) << "without a refetch";
}

// The bar takes 44 in the header. A tap opens the status's page and hides the bar, and a later
// fetch in the same test, with the service still in state 4, must not bring it back.
TEST_F(LearningAnalysisScreenTest, AnExpiringServiceShowsTheYellowBarUntilItIsTappedThatDay) {
  // Has to come before the screen is shown, since the first fetch reads the state.
  service_.setServiceState(20011, 4);
  auto screen = showAnalyses(20011);
  QKLGradeAnalyzeController* list = screen->contentController();
  TableView& table = *list->tableView();
  EXPECT_EQ(list->heightForHeader(table, 0), 44);
  auto* bar = dynamic_cast<QKLYellowBar*>(list->viewForHeader(table, 0));
  ASSERT_TRUE(bar);
  bar->checkAction();
  EXPECT_EQ(list->heightForHeader(table, 0), 0);
  EXPECT_EQ(opened_.size(), 1u) << "the status's page";
  list->fetch(false);
  test::settle();
  EXPECT_EQ(list->heightForHeader(table, 0), 0) << "not again that day";
  EXPECT_FALSE(list->isShowServiceTip()) << "an expiring service gets no introduction row";
}

// Takes one account through three service states and checks that the page follows each new reply:
// the trial with its coupon, no service, and a service with no analysis yet.
TEST_F(LearningAnalysisScreenTest, AParentOnTrialSeesTheServicePageWithHerCoupon) {
  auto screen = showAnalyses(20002);
  ASSERT_EQ(screen->page(), QKLLearningAnalysisController::Page::kIntroduce);
  QKLNotPayedController* page = screen->introduceController();
  // Qt draws sibling widgets in the order of the children list, so the last child is the one in
  // front.
  EXPECT_EQ(screen->view()->children().back(), page->view()) << "the page is in front";
  EXPECT_FALSE(page->headView()->ticketImage()->isHidden());
  EXPECT_EQ(page->headView()->letfDays()->text().toStdString(), "剩余3天有效期");
  EXPECT_EQ(page->headView()->clickBtn()->title(), "立即提交作业");
  EXPECT_FALSE(page->footerView()->clickBtn()->isHidden());
  EXPECT_EQ(page->footerView()->height(), 114);
  EXPECT_EQ(page->footerView()->tips()->text().toStdString(), "咨询。您的服务账号为:880002");
  EXPECT_EQ(page->numberOfRows(*page->tableView(), 0), 4);
  const double width = page->tableView()->width();
  // The height depends on the width through wrapped text, so it is computed for the table's real
  // width and compared with the one in use.
  EXPECT_EQ(page->headView()->height(), static_cast<int>(page->headView()->heightWithCoupon(true, width)))
      << "the head is as high as the page's width needs";
  EXPECT_EQ(page->tableView()->rectForRow({0, 0}).top(), page->headView()->height()) << "the service lines below it";

  // Without a service or coupon, the button is the server's and opens its page.
  service_.setServiceState(20002, 0);
  // The list controller does the fetching even while another page covers it; its result decides
  // which page comes to the front.
  screen->contentController()->fetch(false);
  test::settle();
  EXPECT_TRUE(page->headView()->ticketImage()->isHidden());
  EXPECT_EQ(page->headView()->clickBtn()->title(), "立即开通");
  EXPECT_EQ(page->footerView()->height(), 66);
  page->headView()->clickAction();
  // The buy page must not go through the ordinary openURL, so that vector is checked to be empty
  // as well.
  EXPECT_TRUE(opened_.empty());
  ASSERT_EQ(openedWithoutToolBar_.size(), 1u) << "the service's page opens without the browser's toolbar";
  EXPECT_NE(openedWithoutToolBar_[0].find("/buy.html?service=review"), std::string::npos);

  // The service with no analysis yet: the no-analysis page with the service number.
  service_.setServiceState(20002, 2);
  screen->contentController()->fetch(false);
  test::settle();
  // State 2 is valid but brings no entries, which chooses the empty page instead of the
  // introduction.
  EXPECT_EQ(screen->page(), QKLLearningAnalysisController::Page::kEmpty);
  EXPECT_EQ(screen->emptyController()->serviceTip()->text().toStdString(), "咨询。您的服务账号为:880002");
  EXPECT_EQ(screen->emptyController()->introduceTitle()->text().toStdString(), "什么是学情分析？");
}

// A failure may not be taken for a missing service. After a success the page shown stays; without
// any success the list stays with no rows.
TEST_F(LearningAnalysisScreenTest, AFailedFetchKeepsThePageInFront) {
  auto screen = showAnalyses(20002);
  ASSERT_EQ(screen->page(), QKLLearningAnalysisController::Page::kIntroduce);
  failAll_ = true;
  screen->contentController()->fetch(false);
  test::settle();
  EXPECT_EQ(screen->page(), QKLLearningAnalysisController::Page::kIntroduce) << "the trial page stays as it was";

  // failAll_ is still set, so this screen's very first fetch fails.
  auto fresh = showAnalyses(20002);
  EXPECT_EQ(fresh->page(), QKLLearningAnalysisController::Page::kContent)
      << "before any success the list stays, with the error, never the service page";
  EXPECT_EQ(fresh->contentController()->numberOfRows(*fresh->contentController()->tableView(), 0), 0);
}

class ReviewListScreenTest : public HomeworkScreensTest {
 protected:
  // Shows the review list with the channel center added, through which a newly submitted homework
  // reaches it. The services hold a plain pointer to channels_.
  std::shared_ptr<QKLHomeworkCheckingListController> showReviews(int64_t viewer) {
    auto s = services(viewer);
    s.models.channels = &channels_;
    auto screen = QKLHomeworkCheckingListController::instantiate(s);
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  QKLChannelCenter channels_;
};

// Each homework is a section of its own, so with no introduction row section n belongs to homework
// n. A tap on the second opens a link that carries its id and state.
TEST_F(ReviewListScreenTest, AValidServiceListsTheHomeworkAndARowOpensItsPapers) {
  auto screen = showReviews(20011);
  EXPECT_EQ(count("GetHomeworkReviewListReq"), 1u);
  TableView& table = *screen->tableView();
  ASSERT_EQ(screen->numberOfSections(table), 4) << "one section per homework";
  EXPECT_TRUE(screen->isSubmitButtonShown());
  EXPECT_FALSE(screen->topTipView()) << "no bar for a valid service";
  EXPECT_FALSE(screen->notPayedController());
  EXPECT_EQ(screen->heightForHeader(table, 0), 0);
  EXPECT_GT(screen->numberOfRows(table, 1), 0);

  // Refers into the view model's list, so it is used up before the new homework below changes that
  // list.
  const auto& second = screen->viewModel()->homeworkCheckingList()[1];
  screen->didSelectRow(table, {1, 0});
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "qkl://homeworkpapers?homeworkId=" + std::to_string(second->homeworkId()) +
                            "&homeworkState=" + std::to_string(second->state()));

  // A homework just submitted goes on top without a request.
  auto submitted = std::make_shared<ZQHomework>();
  submitted->setHomeworkId(999);
  submitted->setState(0);
  submitted->setSubject(std::make_shared<ZQSubjectInfo>());
  channels_.postHomeworkCheckingSubject().sendNext(submitted);
  test::settle();
  EXPECT_EQ(count("GetHomeworkReviewListReq"), 1u);
  // 4 sections from the server plus the announced one makes 5, while the request count has stayed
  // at 1.
  ASSERT_EQ(screen->numberOfSections(table), 5);
  EXPECT_EQ(screen->viewModel()->layoutManagerArray()[0]->homework(), submitted);
}

// Without a valid service the existing homework stays visible, the submit button goes, and a tip
// bar and later an introduction row are added. Buying the review service undoes this.
TEST_F(ReviewListScreenTest, WithoutAValidServiceTheListShowsTheTipBarThenTheIntroductionRow) {
  service_.setServiceState(20011, 1);
  auto screen = showReviews(20011);
  TableView& table = *screen->tableView();
  EXPECT_FALSE(screen->isSubmitButtonShown());
  ASSERT_TRUE(dynamic_cast<QKLTopTipsView*>(screen->topTipView()));
  EXPECT_EQ(screen->heightForHeader(table, 0), 44) << "the rows stay clear of the bar";
  EXPECT_FALSE(screen->notPayedController()) << "there is homework";
  // The introduction row comes some time after the reply, so the test waits for it, for 20 seconds
  // at most.
  QTRY_VERIFY_WITH_TIMEOUT(screen->viewModel()->serviceLayoutManager() != nullptr, 20000);
  // The introduction row is a section too, put before the homework: 4 + 1 = 5. Section numbers are
  // therefore one higher than homework indexes while it is shown.
  EXPECT_EQ(screen->numberOfSections(table), 5);
  EXPECT_TRUE(screen->viewModel()->layoutManagerArray()[0]->isServiceIntroduction());
  screen->didSelectRow(table, {0, 0});
  EXPECT_TRUE(opened_.empty()) << "the introduction row opens nothing";

  // A purchase of another service does not reload; the review service's does, and the bar goes.
  service_.setServiceState(20011, 2);
  // The server already holds the new state, but the list learns of it only through a fetch; a
  // purchase with another ServiceType must not start one.
  notifications_.post("ServiceBuySuccessNotification", {{"ServiceType", std::string("Other")}});
  test::settle();
  EXPECT_EQ(count("GetHomeworkReviewListReq"), 1u);
  notifications_.post("ServiceBuySuccessNotification", {{"ServiceType", std::string("ZorVanHomework")}});
  test::settle();
  EXPECT_EQ(count("GetHomeworkReviewListReq"), 2u);
  EXPECT_FALSE(screen->topTipView());
  EXPECT_FALSE(screen->viewModel()->serviceLayoutManager()) << "removed with the bar";
  EXPECT_TRUE(screen->isSubmitButtonShown());
}

// With neither homework nor a valid service, the service page covers a list that cannot be
// scrolled. A later reply has to renew the page that is already there.
TEST_F(ReviewListScreenTest, AnAccountWithoutHomeworkOrServiceGetsTheServicePage) {
  auto screen = showReviews(20002);
  ASSERT_TRUE(screen->notPayedController());
  EXPECT_FALSE(screen->tableView()->isScrollEnabled());
  EXPECT_EQ(screen->notPayedController()->headView()->clickBtn()->title(), "立即提交作业");
  EXPECT_FALSE(screen->isSubmitButtonShown());
  for (int row = 0; row < QKLNotPayedController::kServiceRows; ++row) {
    EXPECT_FALSE(Image::named(QKLNotPayedController::serviceIcon(row)).isNull()) << "a drawing of each service line";
  }

  // The trial ends: the page shows the status of the new reply, not the one it was made with.
  service_.setServiceState(20002, 0);
  screen->fetch(false);
  test::settle();
  ASSERT_TRUE(screen->notPayedController());
  EXPECT_EQ(screen->notPayedController()->headView()->clickBtn()->title(), "立即开通");
  EXPECT_TRUE(screen->notPayedController()->headView()->ticketImage()->isHidden());
  screen->notPayedController()->headView()->clickAction();
  ASSERT_EQ(openedWithoutToolBar_.size(), 1u);
  EXPECT_NE(openedWithoutToolBar_[0].find("/buy.html?service=review"), std::string::npos);
}

// In state 4 homework can still be submitted, so the button stays beside the warning bar. Tapping
// the bar opens the status's page and hides the bar, also after another fetch.
TEST_F(ReviewListScreenTest, TheYellowBarOfAnExpiringServiceGoesForTheDayOnceTapped) {
  service_.setServiceState(20011, 4);
  auto screen = showReviews(20011);
  auto* bar = dynamic_cast<QKLYellowBar*>(screen->topTipView());
  ASSERT_TRUE(bar);
  EXPECT_TRUE(screen->isSubmitButtonShown());
  bar->checkAction();
  test::settle();
  EXPECT_FALSE(screen->topTipView());
  EXPECT_EQ(opened_.size(), 1u) << "the status's page";
  EXPECT_EQ(screen->heightForHeader(*screen->tableView(), 0), 0);
  screen->fetch(false);
  test::settle();
  EXPECT_FALSE(screen->topTipView()) << "not again that day";
}

// After a failed fetch the four sections stay as they were and the error is kept in the view
// model.
TEST_F(ReviewListScreenTest, AFailedFetchKeepsTheRows) {
  auto screen = showReviews(20011);
  TableView& table = *screen->tableView();
  ASSERT_EQ(screen->numberOfSections(table), 4);
  failAll_ = true;
  screen->fetch(false);
  test::settle();
  EXPECT_EQ(screen->numberOfSections(table), 4);
  EXPECT_TRUE(screen->viewModel()->error().value());
}

// Counts layouts as differences from before, since the counter runs on across tests. Four
// homeworks cost 4 on showing, nothing more on reloading and scrolling, and 4 more at a new width:
// 8.
TEST_F(ReviewListScreenTest, EachHomeworkIsMeasuredOnceAtTheWidthTheListShowsWith) {
  const int64_t before = QKLHomeworkCheckingCellLayoutManager::layouts();
  auto screen = showReviews(20011);
  TableView& table = *screen->tableView();
  ASSERT_EQ(screen->numberOfSections(table), 4);
  EXPECT_EQ(QKLHomeworkCheckingCellLayoutManager::layouts() - before, 4)
      << "the reply came before the list showed: no homework is measured for a width it never has";
  table.reloadData();
  // Scrolls to the very end, content height less visible height, so that the lowest rows are asked
  // for too.
  table.setContentOffset(QPointF(0, table.contentSize().height() - table.viewport()->height()));
  test::settle();
  EXPECT_EQ(QKLHomeworkCheckingCellLayoutManager::layouts() - before, 4) << "reloads and scrolling read the rows";

  window_.resize(Window::kDefaultSize.width() + 45, Window::kDefaultSize.height());
  test::settle();
  EXPECT_EQ(QKLHomeworkCheckingCellLayoutManager::layouts() - before, 8) << "another width measures again";
  window_.resize(Window::kDefaultSize);
  test::settle();
}

// Answers at once with an address named after the file, or fails for a file named "bad*"; logs
// each upload and each clean-up.
class ReviewUpload : public QKLTask {
 public:
  ReviewUpload(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  const char* archiveClassName() const override { return "ReviewUpload"; }
  QKLTaskSignal resume() override {
    log_->push_back("upload " + name_);
    // rfind with start 0 tests for the prefix, so "bad.jpg" fails, while a name with "bad" further
    // on would not.
    if (name_.rfind("bad", 0) == 0) return QKLTaskSignal::error(::errorWithCode(-1, std::string("上传失败")));
    return QKLTaskSignal::just(std::any(std::string("http://images.localhost:1/") + name_));
  }
  bool clean() override {
    log_->push_back("clean " + name_);
    return true;
  }

 private:
  std::string name_;
  // Not owned: the log must outlive the task. It is shared by the tasks of a test, so it shows
  // their order among each other.
  std::vector<std::string>* log_;
};

class SubmissionScreenTest : public ReviewListScreenTest {
 protected:
  // Builds a submission screen whose uploads are ReviewUpload tasks writing to uploads_. Only a
  // photo's file name reaches the task, so the paths in the tests need not exist.
  std::shared_ptr<QKLHomeworkCheckingSubmitController> submitScreen(int64_t viewer) {
    auto s = services(viewer);
    s.models.channels = &channels_;
    s.models.makeUploadTask = [this](const std::filesystem::path& photo) {
      return std::make_shared<ReviewUpload>(photo.filename().string(), &uploads_);
    };
    // The factory copies the services before screens is set on the next line, so a review list
    // made by it has no registry of its own. Capturing by value also keeps the factory valid after
    // this method returns.
    registry_.add("QKLHomeworkCheckingListController", [s] { return QKLHomeworkCheckingListController::instantiate(s); });
    s.screens = &registry_;
    return QKLHomeworkCheckingSubmitController::instantiate(s);
  }
  ScreenRegistry registry_;
  std::vector<std::string> uploads_;
};

// Starts from the analyses screen with the submission screen above it. After a successful
// submission the review list has replaced the analyses at the bottom of the stack, and the
// submission screen then closes onto it.
TEST_F(SubmissionScreenTest, ASubmissionUploadsInOrderGoesOnTopAndTheReviewListTakesTheAnalysesPlace) {
  auto analyses = QKLLearningAnalysisController::instantiate(services(20011));
  auto navigation = std::make_shared<NavigationController>(analyses);
  window_.setRootViewController(navigation);
  window_.show();
  auto screen = submitScreen(20011);
  navigation->pushViewController(screen, false);
  test::settle();
  EXPECT_EQ(count("GetReviewSubjectListReq"), 1u);
  EXPECT_FALSE(screen->isSubmitEnabled());
  screen->addPhotos({"/tmp/p1.jpg", "/tmp/p2.jpg", "/tmp/p3.jpg"});
  EXPECT_FALSE(screen->isSubmitEnabled()) << "photos but no subject";
  // Reports the deletion of photo 1, counted from 0, as the image view would. Of p1, p2 and p3
  // this leaves p1 and p3, the two that must be uploaded below.
  screen->addImageView(*screen->addImageView(), 1);
  ASSERT_EQ(screen->assets().size(), 2u) << "a deleted photo leaves the upload too";
  screen->selectSubjectNamed("数学");
  EXPECT_EQ(screen->selectedSubjectId(), 2);
  EXPECT_EQ(screen->nameLabel()->text().toStdString(), "数学");
  EXPECT_TRUE(screen->isSubmitEnabled());

  std::shared_ptr<ZQHomework> announced;
  auto listening = channels_.postHomeworkCheckingSubject().signal().subscribeNext(
      [&](const std::shared_ptr<ZQHomework>& homework) { announced = homework; });
  screen->submit();
  test::settle();
  // Uploads follow the order of the photos, and a successful submission cleans nothing.
  EXPECT_EQ(uploads_, (std::vector<std::string>{"upload p1.jpg", "upload p3.jpg"}));
  auto sent = std::dynamic_pointer_cast<ZQPostHomeworkReq>(sent_.back());
  ASSERT_TRUE(sent);
  // The addresses are the results of the uploads, in the same order as the photos.
  EXPECT_EQ(*sent->photoList(), (std::vector<std::string>{"http://images.localhost:1/p1.jpg", "http://images.localhost:1/p3.jpg"}));
  EXPECT_EQ(sent->text(), std::optional<std::string>("")) << "an empty note is sent as empty text";
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->state(), 0);
  EXPECT_EQ(announced->subject()->name(), std::optional<std::string>("数学"));
  EXPECT_EQ(service_.reviewState(announced->homeworkId()), 0) << "the server holds it";
  // Two controllers: the review list already in the analyses' place and the submission screen
  // still on top of it.
  ASSERT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<QKLHomeworkCheckingListController>(navigation->viewControllers()[0]));
  // The submission screen stays for a while after success and closes by itself, so this waits for
  // the change instead of reading it at once.
  QTRY_VERIFY_WITH_TIMEOUT(navigation->topViewController() != screen, 20000);
  EXPECT_TRUE(std::dynamic_pointer_cast<QKLHomeworkCheckingListController>(navigation->topViewController()));
  // The subscription writes to a local variable, so it is ended before that variable goes.
  listening.dispose();
}

// The failing photo is the second of three. p3 is never started, p1 and the failed one are
// cleaned, nothing is posted, and photos and subject remain for another try.
TEST_F(SubmissionScreenTest, AFailedUploadPostsNothingKeepsTheChoiceAndCleansTheStagedFiles) {
  auto screen = submitScreen(20011);
  window_.setRootViewController(std::make_shared<NavigationController>(screen));
  window_.show();
  test::settle();
  screen->addPhotos({"/tmp/p1.jpg", "/tmp/bad.jpg", "/tmp/p3.jpg"});
  screen->selectSubjectNamed("语文");
  screen->submit();
  test::settle();
  EXPECT_EQ(uploads_, (std::vector<std::string>{"upload p1.jpg", "upload bad.jpg", "clean p1.jpg", "clean bad.jpg"}));
  EXPECT_EQ(count("PostHomeworkReq"), 0u);
  EXPECT_EQ(screen->assets().size(), 3u);
  EXPECT_TRUE(screen->isSubmitEnabled()) << "another try";
}

// A subject that comes with the link takes effect only if the server's subject list contains it: 9
// falls back to 0, while 3 is kept and named. The second half checks the limit of the note.
TEST_F(SubmissionScreenTest, ALinkedSubjectCountsOnlyWhenListedAndTheNoteTakes24Characters) {
  auto unlisted = submitScreen(20011);
  unlisted->setRouteValue("selectedSubjectId", RouteValue{int64_t{9}});
  window_.setRootViewController(std::make_shared<NavigationController>(unlisted));
  window_.show();
  test::settle();
  EXPECT_EQ(unlisted->selectedSubjectId(), 0);

  auto screen = submitScreen(20011);
  screen->setRouteValue("selectedSubjectId", RouteValue{int64_t{3}});
  window_.setRootViewController(std::make_shared<NavigationController>(screen));
  test::settle();
  EXPECT_EQ(screen->selectedSubjectId(), 3);
  EXPECT_EQ(screen->nameLabel()->text().toStdString(), "英语");

  GrowingTextView& note = *screen->textView();
  // Three emoji joined by two zero-width joiners: 2 + 1 + 2 + 1 + 2 = 8 UTF-16 units that are read
  // as a single character.
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one character
  struct Case {
    std::string text;
    int location, length;
    QString replacement;
    bool allowed;
  };
  // The limit counts characters as read, not units. 23 plus the family makes 24 and passes,
  // although it is 31 units; 20 + 5 = 25 is refused as a whole, and a deletion at the limit
  // passes.
  const Case cases[] = {
      {std::string(23, 'a'), 23, 0, "b", true},
      {std::string(24, 'a'), 24, 0, "b", false},
      {std::string(23, 'a'), 23, 0, QString::fromStdString(family), true},
      {std::string(20, 'a'), 20, 0, "bcdef", false},  // a paste past the limit
      {std::string(24, 'a'), 0, 1, "", true},        // a deletion
  };
  for (const Case& c : cases) {
    note.setText(c.text);
    EXPECT_EQ(screen->shouldChangeText(note, c.location, c.length, c.replacement), c.allowed) << c.text.size();
  }
}

}  // namespace
}  // namespace qkl
