/*
 * Runs a class info manager on a real profile and storage kept in a temporary folder, with the
 * class list request replaced by subjects the tests finish by hand. A list already in the profile
 * goes to a subscriber at once; otherwise each subscription starts a request, and when that
 * completes the list is taken from the profile. What a subscriber receives is gathered in a shared
 * record, so the tests can look at values, error and completion separately. The pupil lookups and
 * the splitting of class names into a view model are checked without any request.
 */
#include "classinfo/QKLClassInfoManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "classinfo/QKLMyClassesViewModel.h"
#include "foundation/Subject.h"
#include "foundation/Uuid.h"
#include "storage/QKLStorageManager.h"

namespace {

// Files each pupil under its own id and stamps it with the class id, so a lookup's result tells
// which class it came from. Ids may repeat across calls, which gives the lookup test two classes
// numbered 301.
std::shared_ptr<QKLClassInfoExtension> classOf(int64_t classId, std::vector<int64_t> pupils) {
  auto info = std::make_shared<QKLClassInfoExtension>();
  info->setClassId(classId);
  info->setClassName("班" + std::to_string(classId));
  auto dictionary = std::make_shared<QKLClassInfoExtension::StudentDictionary>();
  for (int64_t id : pupils) {
    auto pupil = std::make_shared<QKLStudent>();
    pupil->setStudentId(id);
    pupil->setClassId(classId);
    (*dictionary)[id] = pupil;
  }
  info->setStudentDictionary(dictionary);
  return info;
}

class ClassInfoManagerTest : public ::testing::Test {
 protected:
  ClassInfoManagerTest() {
    // A fresh UUID in the name gives each test its own folder, so no stored list leaks from one
    // test into the next.
    folder_ = std::filesystem::temp_directory_path() / ("qkl-classinfo-" + qkl::lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    manager_ = std::make_unique<QKLClassInfoManager>(*profile_, [this] {
      ++fetches_;
      qkl::Subject<bool> fetch;
      // The copy kept here and the subject whose signal is returned share their subscribers, so
      // finishing `pending_[n]` ends the request of the n-th subscription.
      pending_.push_back(fetch);
      return fetch.signal();
    });
  }
  ~ClassInfoManagerTest() override {
    // Users go before what they use: the manager was built on the profile and the profile on the
    // storage. The folder is removed last, and the error code keeps a failed removal from throwing
    // a filesystem error out of the destructor.
    manager_.reset();
    profile_.reset();
    storage_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  struct Heard {
    std::vector<std::shared_ptr<QKLClassInfoManager::ClassList>> values;
    std::optional<qkl::Error> error;
    bool completed = false;
  };
  // The callbacks share ownership of the record, so a request that ends late still has somewhere
  // to write.
  std::shared_ptr<Heard> subscribe() {
    auto heard = std::make_shared<Heard>();
    subscriptions_.push_back(manager_->fetchClassList().subscribe(
        [heard](const auto& list) { heard->values.push_back(list); }, [heard](const qkl::Error& e) { heard->error = e; },
        [heard] { heard->completed = true; }));
    return heard;
  }

  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<QKLClassInfoManager> manager_;
  int fetches_ = 0;
  std::vector<qkl::Subject<bool>> pending_;
  std::vector<qkl::Disposable> subscriptions_;
};

TEST_F(ClassInfoManagerTest, AStoredListIsSentAtOnceWithoutARequest) {
  profile_->setClassList(std::make_shared<QKLClassInfoManager::ClassList>(QKLClassInfoManager::ClassList{classOf(301, {1})}));
  auto heard = subscribe();
  ASSERT_EQ(heard->values.size(), 1u);
  // Compares the pointers, so an equal copy of the list would fail here.
  EXPECT_EQ(heard->values[0], profile_->classList()) << "the stored list itself";
  EXPECT_FALSE(heard->completed);
  EXPECT_EQ(fetches_, 0);
}

TEST_F(ClassInfoManagerTest, NothingStoredFetchesOncePerSubscription) {
  auto first = subscribe();
  auto second = subscribe();
  EXPECT_EQ(fetches_, 2);
  EXPECT_TRUE(first->values.empty());
  // The profile takes over an empty reply; the list sent is empty, not missing.
  profile_->setClassList(std::make_shared<QKLClassInfoManager::ClassList>());
  // The request's signal carries no list, only its end. The profile must therefore hold the reply
  // before this call, or there would be no list to send.
  pending_[0].sendCompleted();
  ASSERT_EQ(first->values.size(), 1u);
  EXPECT_TRUE(first->values[0]->empty());
  const qkl::Error failed{qkl::kAppErrorDomain, 500, "服务器出错", {}};
  pending_[1].sendError(failed);
  EXPECT_EQ(second->error, failed);
  EXPECT_TRUE(second->values.empty());

  manager_->resetClassList();
  EXPECT_FALSE(profile_->classList());
  EXPECT_TRUE(manager_->classList()) << "kept until the next fetch";
}

TEST_F(ClassInfoManagerTest, PupilsByIdAndByClass) {
  profile_->setClassList(std::make_shared<QKLClassInfoManager::ClassList>(
      QKLClassInfoManager::ClassList{classOf(301, {1, 2}), classOf(302, {3}), classOf(301, {4})}));
  // An unset `classId` searches across all classes, and an unset `foundIn` means no pupil is
  // expected. Pupil 4 sits in the second class 301: the search over all classes finds it, while
  // the search within 301 stops at the first one, which holds only 1 and 2.
  struct Case {
    int64_t studentId;
    std::optional<int64_t> classId;
    std::optional<int64_t> foundIn;
  };
  const Case cases[] = {
      {2, std::nullopt, 301}, {3, std::nullopt, 302}, {4, std::nullopt, 301}, {9, std::nullopt, std::nullopt},
      {3, 302, 302},          {3, 301, std::nullopt},  // only the first class 301 is searched
      {4, 301, std::nullopt}, {1, 999, std::nullopt},
  };
  for (const Case& c : cases) {
    auto pupil = c.classId ? manager_->studentWithId(c.studentId, *c.classId) : manager_->studentWithId(c.studentId);
    EXPECT_EQ(pupil ? std::optional<int64_t>(pupil->classId()) : std::nullopt, c.foundIn) << c.studentId;
  }
  EXPECT_EQ(manager_->classInfoWithId(302)->className_(), "班302");
  EXPECT_FALSE(manager_->classInfoWithId(1));
}

TEST(ClassNamesTest, SplitAtCommasAndSpacesWithoutEmptyPieces) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(splitClassNames("三年级一班,三年级二班"), (Names{"三年级一班", "三年级二班"}));
  // Five separators, some side by side and two at the end, still give three names.
  EXPECT_EQ(splitClassNames("一班 二班,,三班, "), (Names{"一班", "二班", "三班"}));
  EXPECT_EQ(splitClassNames(""), Names{});
  EXPECT_EQ(splitClassNames(std::nullopt), Names{});

  auto user = std::make_shared<QKLUserInfo>();
  user->setClassNames("三年级一班,三年级二班");
  QKLMyClassesViewModel model(user);
  EXPECT_EQ(model.classCount(), 2u);
  EXPECT_EQ(model.classNameWithIndex(1), "三年级二班");
  // With two names the valid indexes are 0 and 1; the count itself and a negative index give no
  // name.
  EXPECT_EQ(model.classNameWithIndex(2), std::nullopt);
  EXPECT_EQ(model.classNameWithIndex(-1), std::nullopt);
}

}  // namespace
