// An address book of 2,000 contacts (Chinese, Latin and digit names): the initial-letter index
// and sorted keys of one 2,000-person group (target 2 ms, well inside a 16.7 ms frame); loading
// the stored book and rebuilding the user-id map (20 ms); and the person list of that group from
// its push to its first painted frame (100 ms), with the cells it made against the rows on screen.
// - BM_PersonListFirstScreen / BM_PersonListScrollStep: that list shown as a window's first
//   screen (the index built, the first screenful of cells made, the first frame painted) and
//   scrolled a screen at a time; their fair peers BM_PersonFloorFirstPaint /
//   BM_PersonFloorScrollStep: one widget that builds the same index and paints the same pixels
//   (bar, pinned letter headers, names, "no number" notes or call icons, hairlines, the letter
//   column) itself, texts laid out anew each time; targets within 1.2x. The peer's scroll step
//   counts differing_pixels_pct, its first frame against the list's.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchPainted.h"
#include "BenchSteps.h"
#include "addressbook/AddressBookManager.h"
#include "contacts/ContactRows.h"
#include "contacts/InitialLetterIndex.h"
#include "contacts/screens/ContactPersonCell.h"
#include "contacts/screens/ContactPersonListController.h"
#include "contacts/screens/ContactSectionIndexView.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "storage/KeyValueStore.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int kContacts = 2000;

// Names as a school's book has them: mostly a surname and one or two given characters, one in ten
// Latin ("Grace Li"), one in twenty starting with a digit ("3班 家长").
std::string nameOf(int i) {
  static const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴",
                                          "徐", "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗"};
  static const char* const kGiven[] = {"小明", "丽", "伟", "芳", "强", "静", "磊", "洋", "艳", "杰",
                                       "娟", "涛", "明", "超", "秀英", "华", "平", "刚", "桂英", "晨"};
  static const char* const kLatin[] = {"Grace", "amy", "Tom", "Lucy", "Kevin", "zoe", "Ben", "Iris"};
  if (i % 20 == 7) return std::to_string(i % 10) + "班 家长" + std::to_string(i);
  if (i % 10 == 3) return std::string(kLatin[i % 8]) + " Li" + std::to_string(i);
  return std::string(kSurnames[(i * 7) % 20]) + kGiven[(i * 13) % 20] + (i % 3 == 0 ? "老师" : "");
}

std::shared_ptr<QKLPerson> personOf(int i) {
  auto person = std::make_shared<QKLPerson>();
  person->setUserId(100000 + i);
  person->setName(nameOf(i));
  person->setTel(i % 4 == 0 ? "" : "1390000" + std::to_string(1000 + i));
  person->setAvatarUrl("http://qkl-avatars.localhost:8082/avatar_" + std::to_string(i));
  person->setRole(i % 3);
  return person;
}

std::shared_ptr<QKLGroup> groupOf(int first, int count, const std::string& name) {
  auto group = std::make_shared<QKLGroup>();
  group->setGroupName(name);
  auto persons = std::make_shared<std::vector<std::shared_ptr<QKLPerson>>>();
  for (int i = first; i < first + count; ++i) persons->push_back(personOf(i));
  group->setPersonList(persons);
  return group;
}

const std::shared_ptr<QKLGroup>& bigGroup() {
  static const auto group = groupOf(0, kContacts, "全校教职工");
  return group;
}

void BM_InitialLetterIndex2000(benchmark::State& state) {
  const std::vector<std::shared_ptr<QKLPerson>>& persons = *bigGroup()->personList();
  size_t keys = 0;
  for (auto _ : state) {
    InitialLetterIndex index = InitialLetterIndex::build(persons);
    keys = index.keys.size();
    benchmark::DoNotOptimize(index);
  }
  state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_InitialLetterIndex2000)->Unit(benchmark::kMillisecond);

// A book of 40 classes of 50 contacts in a leveldb user store, read back and mapped by user id.
void BM_LoadStoredBook2000(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("qkl-bench-contacts-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::shared_ptr<KeyValueStore> store = KeyValueStore::openAt(folder, "user");
  auto book = std::make_shared<QKLAddressBook>();
  auto groups = std::make_shared<std::vector<std::shared_ptr<QKLGroup>>>();
  for (int g = 0; g < kContacts / 50; ++g) groups->push_back(groupOf(g * 50, 50, std::to_string(g + 1) + "班"));
  book->setGroupList(groups);
  if (!store || !store->put(AddressBookManager::kStoreKey, book)) {
    state.SkipWithError("the user store cannot be written");
    return;
  }
  auto manager = AddressBookManager::create(nullptr, [store] { return store; });
  for (auto _ : state) {
    manager->loadAddressBook();
    benchmark::DoNotOptimize(manager->personWithUID(100000 + kContacts - 1));
  }
  state.counters["contacts"] = static_cast<double>(manager->addressMap().size());
  manager.reset();
  store.reset();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadStoredBook2000)->Unit(benchmark::kMillisecond);

// From the push of the person list (its view loads, the index is built, the first screenful of
// cells is made) to the window's first painted frame with it.
void BM_PersonListFirstFrame2000(benchmark::State& state) {
  Window window;
  auto root = std::make_shared<ViewController>();
  auto navigation = std::make_shared<NavigationController>(root);
  window.setRootViewController(navigation);
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
  int cells = 0;
  int onScreen = 0;
  for (auto _ : state) {
    auto list = std::make_shared<ContactPersonListController>(ContactsServices{});
    list->setGroup(bigGroup());
    list->setTitle("全校教职工通讯录");
    navigation->pushViewController(list, false);
    QCoreApplication::processEvents();
    window.repaint();
    state.PauseTiming();
    cells = list->tableView()->liveCellCount();
    onScreen = static_cast<int>(list->tableView()->indexPathsForVisibleRows().size());
    navigation->popViewController(false);
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["cells_made"] = cells;
  state.counters["rows_on_screen"] = onScreen;
}
BENCHMARK(BM_PersonListFirstFrame2000)->Unit(benchmark::kMillisecond);

std::shared_ptr<ContactPersonListController> personList() {
  auto list = std::make_shared<ContactPersonListController>(ContactsServices{});
  list->setGroup(bigGroup());
  return list;
}

void showIn(Window& window, const std::shared_ptr<ContactPersonListController>& list) {
  window.setRootViewController(std::make_shared<NavigationController>(list));
  window.show();
  QCoreApplication::processEvents();
  window.repaint();
}

void BM_PersonListFirstScreen(benchmark::State& state) {
  bigGroup();
  for (auto _ : state) {
    Window window;
    auto list = personList();
    showIn(window, list);
    if (list->tableView()->numberOfSections() == 0) state.SkipWithError("the list is empty");
    window.setRootViewController(nullptr);
  }
}
BENCHMARK(BM_PersonListFirstScreen)->Unit(benchmark::kMillisecond);

void BM_PersonListScrollStep(benchmark::State& state) {
  Window window;
  auto list = personList();
  showIn(window, list);
  TableView* table = list->tableView();
  const double step = table->viewport()->height();
  bench::floorScrollSteps(
      state, window, step, table->contentSize().height(), [&] { return table->contentOffset().y(); },
      [&](double y) { table->setContentOffset(QPointF(0, y)); }, bench::settleFrame);
  window.setRootViewController(nullptr);
}
BENCHMARK(BM_PersonListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

// The person list drawn by one widget: the same index built from the same group, the rows and
// pinned letter headers placed as the table places them, the letter column on top.
class PaintedPersons : public QWidget {
 public:
  PaintedPersons() : index_(InitialLetterIndex::build(*bigGroup()->personList())), call_(Image::named("contact_call")) {
    resize(Window::kDefaultSize);
    double y = 0;
    for (const std::string& key : index_.keys) {
      const auto& persons = index_.groupDic[key];
      sections_.push_back({y, y + kHeader + kRow * static_cast<double>(persons.size()), &key, &persons});
      y = sections_.back().bottom;
    }
    contentHeight_ = y;
  }
  double viewportHeight() const { return height() - NavigationBar::kHeight; }
  double contentHeight() const { return contentHeight_; }
  void setOffset(double offset) { offset_ = offset; }
  double offset() const { return offset_; }
  size_t sections() const { return sections_.size(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const double top = NavigationBar::kHeight;
    const double w = width();
    const double h = viewportHeight();
    painter.fillRect(QRectF(0, top, w, h), Qt::white);
    painter.save();
    painter.translate(0, top);
    painter.setClipRect(QRectF(0, 0, w, h));
    const auto first = std::upper_bound(sections_.begin(), sections_.end(), offset_,
                                        [](double y, const Section& s) { return y < s.bottom; });
    for (auto it = first; it != sections_.end() && it->top - offset_ < h; ++it) drawSection(painter, *it);
    painter.restore();
    // The letter column over the rows, centred on the table's height.
    painter.setFont(systemFont(11));
    painter.setPen(QColor(0x06, 0xa2, 0x4f));
    double y = top + (h - static_cast<double>(index_.keys.size()) * ContactSectionIndexView::kLineHeight) / 2;
    for (const std::string& key : index_.keys) {
      painter.drawText(QRectF(w - ContactSectionIndexView::kWidth, y, ContactSectionIndexView::kWidth,
                              ContactSectionIndexView::kLineHeight),
                       Qt::AlignCenter, QString::fromStdString(key));
      y += ContactSectionIndexView::kLineHeight;
    }
    bench::drawBar(painter, w, QStringLiteral("全校教职工通讯录"));
  }

 private:
  struct Section {
    double top;
    double bottom;
    const std::string* key;
    const std::vector<std::shared_ptr<QKLPerson>>* persons;
  };
  static constexpr double kHeader = 22;
  static constexpr double kRow = 50;

  void drawSection(QPainter& painter, const Section& section) {
    const int w = width();
    const double h = viewportHeight();
    const double rowsTop = section.top + kHeader;
    const size_t count = section.persons->size();
    const size_t firstRow = offset_ > rowsTop ? static_cast<size_t>((offset_ - rowsTop) / kRow) : 0;
    bench::TextLook name;
    name.font = systemFont(15);
    name.color = QColor(0x33, 0x33, 0x33);
    bench::TextLook note;
    note.font = systemFont(12);
    note.color = QColor(0x99, 0x99, 0x99);
    note.alignment = Qt::AlignRight;
    const int right = w - 30;
    for (size_t r = firstRow; r < count; ++r) {
      const int y = static_cast<int>(std::lround(rowsTop + kRow * static_cast<double>(r) - offset_));
      if (y >= h) break;
      const int rowHeight = static_cast<int>(std::lround(rowsTop + kRow * static_cast<double>(r + 1) - offset_)) - y;
      const QKLPerson& person = *(*section.persons)[r];
      bench::drawText(painter, QString::fromStdString(person.name().value_or("")), name,
                      QRectF(15, y, std::max(0, right - 15 - 80), rowHeight));
      if (telpromptLink(person.tel()).has_value()) {
        const QSizeF size = call_.size();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        call_.draw(painter, QRectF(right - 30 + (30 - size.width()) / 2, y + (rowHeight - 30) / 2 + (30 - size.height()) / 2,
                                   size.width(), size.height()));
        painter.restore();
      } else {
        bench::drawText(painter, QString::fromUtf8(ContactPersonCell::kNoNumber), note, QRectF(right - 80, y, 80, rowHeight));
      }
      painter.fillRect(QRectF(15, y + rowHeight - 1, w - 15, 1), QColor(0xdd, 0xdd, 0xdd));
    }
    // The header stays at the top until its section's end pushes it up.
    const double headerTop = std::min(std::max(section.top, offset_), section.bottom - kHeader);
    const int y = static_cast<int>(std::lround(headerTop - offset_));
    painter.fillRect(QRect(0, y, w, static_cast<int>(kHeader)), QColor(0xf7, 0xf7, 0xf7));
    bench::TextLook key;
    key.font = boldSystemFont(12);
    key.lines = 0;
    bench::drawText(painter, QString::fromStdString(*section.key), key, QRectF(15, y, w - 15, kHeader));
  }

  InitialLetterIndex index_;
  Image call_;
  std::vector<Section> sections_;
  double contentHeight_ = 0;
  double offset_ = 0;
};

void BM_PersonFloorFirstPaint(benchmark::State& state) {
  bigGroup();
  for (auto _ : state) {
    PaintedPersons floor;
    floor.show();
    QCoreApplication::processEvents();
    floor.repaint();
    if (floor.sections() == 0) state.SkipWithError("the list is empty");
  }
}
BENCHMARK(BM_PersonFloorFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PersonFloorScrollStep(benchmark::State& state) {
  PaintedPersons floor;
  floor.show();
  QCoreApplication::processEvents();
  floor.repaint();
  {
    Window window;
    showIn(window, personList());
    state.counters["differing_pixels_pct"] = bench::differingPixelsPct(bench::grab(window), bench::grab(floor), "contacts");
    window.setRootViewController(nullptr);
  }
  bench::floorScrollSteps(
      state, floor, floor.viewportHeight(), floor.contentHeight(), [&] { return floor.offset(); },
      [&](double y) { floor.setOffset(y); }, bench::settleFrame);
}
BENCHMARK(BM_PersonFloorScrollStep)->Unit(benchmark::kMillisecond)->Iterations(qkl::bench::steps(2000));

}  // namespace
}  // namespace qkl
