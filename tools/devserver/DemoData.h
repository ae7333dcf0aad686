#ifndef QKL_TOOLS_DEVSERVER_DEMODATA_H_
#define QKL_TOOLS_DEVSERVER_DEMODATA_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/reports/ReportsTypes.h"

namespace qkl::devserver {

// A query value with everything but unreserved ASCII percent-encoded.
std::string queryValue(const std::string& text);

// The message server's demo data set: one school with its classes and pupils, and the users of
// every role (parent 0, teacher 1, pupil 2, school staff 3, visitor 7), grouped into the
// accounts of the account service's data file so that both halves of a sign-in agree.
// Immutable after load; thread-safe.
class DemoData {
 public:
  struct Account {
    uint64_t accountId = 0;
    std::string accountName;
    std::string mobilePhone;
    std::string pwdDigest;  // upper-case MD5 of the password
    std::vector<int64_t> userIds;
  };
  struct User {
    int64_t userId = 0;
    int32_t role = 0;
    std::string nickName;
    int32_t gender = 0;
    std::vector<int64_t> classIds;
    std::vector<int64_t> pupilIds;
    std::string course;
    std::string tag;  // shown after the nickname where the roles of one account are listed
    uint64_t accountId = 0;
  };

  // Reads the school data (`demoFile`) and the accounts (`accountsFile`). None, with a reason in
  // `*error`, when either does not read.
  static std::optional<DemoData> load(const std::filesystem::path& demoFile, const std::filesystem::path& accountsFile,
                                      std::string* error = nullptr);
  // The shipped files: demo.json next to this source, the account service's accounts.json.
  static std::filesystem::path defaultDemoFile();
  static std::filesystem::path defaultAccountsFile();

  const std::vector<Account>& accounts() const { return accounts_; }
  const Account* account(uint64_t accountId) const;
  const Account* accountNamed(const std::string& nameOrPhone) const;
  const User* user(int64_t userId) const;

  // Wire records of the data set.
  std::shared_ptr<QKLUserInfo> userInfo(int64_t userId) const;
  std::shared_ptr<QKLClassInfo> classInfo(int64_t classId, bool withPupils) const;
  std::vector<std::shared_ptr<QKLClassInfo>> classList(int64_t userId) const;
  std::shared_ptr<QKLAddressBook> addressBook(int64_t userId) const;
  std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>> behaviourConfigs(int64_t userId) const;
  std::vector<std::shared_ptr<QKLExamConfig>> examConfigs() const;

  // Where the behaviour marks' icons are served: the configurations name `base` + icon + ".png"
  // (and "_op.png", and "default.png" for the fallback kind).
  void setBehaviourIconBase(std::string base) { behaviourIconBase_ = std::move(base); }
  // The icons' names under that base, each value's two and the fallback's, with the kind of mark
  // each stands for (the fallback's: 0).
  std::vector<std::pair<std::string, int>> behaviourIcons() const;

 private:
  struct Pupil {
    int64_t studentId = 0;
    std::string studentName;
    int64_t classId = 0;
    std::string studentNumber;
    int16_t seatNumber = 0;
  };
  struct SchoolClass {
    int64_t classId = 0;
    std::string className;
    int32_t gradeLevel = 0;
    int64_t gradeId = 0;
  };
  struct Value {
    uint8_t type = 0;
    int32_t value = 0;
    std::string icon;
  };
  struct Subject {
    int64_t subjectId = 0;  // above 255: travels as subjectId64 beside its low byte
    std::string subjectName;
    std::vector<Value> values;
  };

  int64_t schoolId_ = 0;
  std::string schoolName_;
  std::vector<SchoolClass> classes_;
  std::vector<Pupil> pupils_;
  std::vector<User> users_;
  std::vector<Account> accounts_;
  std::vector<Subject> subjects_;
  std::vector<std::pair<int64_t, std::string>> exams_;
  std::string behaviourIconBase_ = "http://127.0.0.1/icons/";
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_DEMODATA_H_
