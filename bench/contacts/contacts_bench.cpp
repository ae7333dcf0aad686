// An address book of 2,000 contacts (Chinese, Latin and digit names): the initial-letter index
// and sorted keys of one 2,000-person group (target 2 ms, well inside a 16.7 ms frame); loading
// the stored book and rebuilding the user-id map (20 ms); and the person list of that group from
// its push to its first painted frame (100 ms), with the cells it made against the rows on screen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "addressbook/AddressBookManager.h"
#include "contacts/InitialLetterIndex.h"
#include "contacts/screens/ContactPersonListController.h"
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

}  // namespace
}  // namespace qkl
