/*
 * Loads a demo school and its accounts from two JSON files and turns them into the protocol's
 * record objects. load() copies the files into plain vectors and links users and accounts in both
 * directions. After that the const methods find entries by linear search, and those that return
 * records build new objects on each call. Users refer to classes and pupils by id; these ids are
 * not checked while loading, so the methods have to cope with an id that has no entry.
 */
#include "DemoData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace qkl::devserver {

namespace {

using nlohmann::json;

// Returns the parsed object, or none with a reason when the file does not open, does not parse or
// holds something other than an object. `error` may be null and is left alone on success.
std::optional<json> readJson(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot open " + file.string();
    return std::nullopt;
  }
  // With exceptions turned off, a syntax error gives a discarded value, which is tested below.
  json value = json::parse(in, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    if (error) *error = file.string() + " is not a JSON object";
    return std::nullopt;
  }
  return value;
}

// Wraps a list in the shared pointer that the protocol types' setters take. The vector is moved,
// not copied.
template <class T>
std::shared_ptr<std::vector<std::shared_ptr<T>>> listOf(std::vector<std::shared_ptr<T>> items) {
  return std::make_shared<std::vector<std::shared_ptr<T>>>(std::move(items));
}

}  // namespace

// A query value with everything but unreserved ASCII percent-encoded.
std::string queryValue(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative value is undefined for isalnum() and would give a wrong
  // index into kHex after the shift. A space, 0x20, becomes %20, and a multi-byte UTF-8 character
  // becomes one escape per byte.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::filesystem::path DemoData::defaultDemoFile() { return std::filesystem::path(QKL_DEVSERVER_DATA_DIR) / "demo.json"; }

std::filesystem::path DemoData::defaultAccountsFile() {
  return std::filesystem::path(QKL_DEVSERVER_DATA_DIR) / "account" / "accounts.json";
}

// Required fields are read with at(), which throws when they are absent; optional ones use value()
// with a default. A JSON exception ends the whole load, so the caller gets a complete data set or
// none.
std::optional<DemoData> DemoData::load(const std::filesystem::path& demoFile, const std::filesystem::path& accountsFile,
                                       std::string* error) {
  auto demo = readJson(demoFile, error);
  // The accounts file is read only if the first file succeeded, so `*error` names the first
  // failure.
  auto accounts = demo ? readJson(accountsFile, error) : std::nullopt;
  if (!demo || !accounts) return std::nullopt;
  DemoData data;
  try {
    data.schoolId_ = demo->at("school").at("schoolId").get<int64_t>();
    data.schoolName_ = demo->at("school").at("schoolName").get<std::string>();
    for (const auto& c : demo->at("classes")) {
      data.classes_.push_back({c.at("classId").get<int64_t>(), c.at("className").get<std::string>(),
                               c.value("gradeLevel", 0), c.value("gradeId", int64_t{0})});
    }
    for (const auto& p : demo->at("pupils")) {
      data.pupils_.push_back({p.at("studentId").get<int64_t>(), p.at("studentName").get<std::string>(),
                              p.at("classId").get<int64_t>(), p.value("studentNumber", std::string()),
                              static_cast<int16_t>(p.value("seatNumber", 0))});
    }
    for (const auto& u : demo->at("users")) {
      User user;
      user.userId = u.at("userId").get<int64_t>();
      user.role = u.at("role").get<int32_t>();
      user.nickName = u.at("nickName").get<std::string>();
      user.gender = u.value("gender", 0);
      user.classIds = u.value("classIds", std::vector<int64_t>());
      user.pupilIds = u.value("pupilIds", std::vector<int64_t>());
      user.course = u.value("course", std::string());
      user.tag = u.value("tag", std::string());
      data.users_.push_back(std::move(user));
    }
    for (const auto& s : demo->at("behaviourSubjects")) {
      Subject subject{s.at("subjectId").get<int64_t>(), s.at("subjectName").get<std::string>(), {}};
      for (const auto& v : s.at("values")) {
        subject.values.push_back({v.at("type").get<uint8_t>(), v.at("value").get<int32_t>(), v.value("icon", "")});
      }
      data.subjects_.push_back(std::move(subject));
    }
    for (const auto& e : demo->at("exams")) data.exams_.emplace_back(e.at("actionId").get<int64_t>(), e.at("value").get<std::string>());
    for (const auto& a : accounts->at("accounts")) {
      Account account{a.at("accountId").get<uint64_t>(), a.at("accountName").get<std::string>(),
                      a.value("mobilePhone", std::string()), a.value("pwdDigest", std::string()), {}};
      for (const auto& role : a.at("roles")) {
        const int64_t userId = role.at("userId").get<int64_t>();
        // Users must be loaded before accounts: each role is looked up among them, and an account
        // that names an unknown user makes the load fail.
        auto it = std::find_if(data.users_.begin(), data.users_.end(), [&](const User& u) { return u.userId == userId; });
        if (it == data.users_.end()) {
          if (error) *error = "account " + account.accountName + " names user " + std::to_string(userId) + " that the demo data lacks";
          return std::nullopt;
        }
        // The link is kept on both sides. A user named by two accounts stays in both lists but
        // points to the later account.
        it->accountId = account.accountId;
        account.userIds.push_back(userId);
      }
      data.accounts_.push_back(std::move(account));
    }
  } catch (const json::exception& e) {
    if (error) *error = std::string("demo data: ") + e.what();
    return std::nullopt;
  }
  return data;
}

// The pointer leads into accounts_, so it must not outlive this object; null means that no account
// has the id.
const DemoData::Account* DemoData::account(uint64_t accountId) const {
  for (const auto& a : accounts_) {
    if (a.accountId == accountId) return &a;
  }
  return nullptr;
}

const DemoData::Account* DemoData::accountNamed(const std::string& nameOrPhone) const {
  for (const auto& a : accounts_) {
    // An account may have no phone; without the empty check, an empty argument would match the
    // first such account.
    if (a.accountName == nameOrPhone || (!a.mobilePhone.empty() && a.mobilePhone == nameOrPhone)) return &a;
  }
  return nullptr;
}

const DemoData::User* DemoData::user(int64_t userId) const {
  for (const auto& u : users_) {
    if (u.userId == userId) return &u;
  }
  return nullptr;
}

std::shared_ptr<QKLUserInfo> DemoData::userInfo(int64_t userId) const {
  const User* u = user(userId);
  if (!u) return nullptr;
  // A user that no account names keeps account id 0. Unless an account has that id, `owner` is
  // null, the account name is set empty, and the phone and account id are not set.
  const Account* owner = account(u->accountId);
  std::string classNames;
  // Names follow the order of the user's classIds, separated by one space; an id without a class
  // adds nothing.
  for (int64_t classId : u->classIds) {
    for (const auto& c : classes_) {
      if (c.classId != classId) continue;
      if (!classNames.empty()) classNames += ' ';
      classNames += c.className;
    }
  }
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(u->userId);
  info->setAccountName(owner ? owner->accountName : "");
  info->setNickName(u->nickName);
  info->setAvatarURL("");
  info->setSchoolName(schoolName_);
  info->setClassNames(classNames);
  info->setGender(u->gender);
  info->setRole(u->role);
  if (!u->course.empty()) info->setCourse(u->course);
  if (!u->tag.empty()) info->setTag(u->tag);
  // A parent's family is the first child: its id and name.
  if (u->role == 0 && !u->pupilIds.empty()) {
    // If the first pupil id has no entry in pupils_, the family fields are not set; a second child
    // is not tried.
    for (const auto& p : pupils_) {
      if (p.studentId != u->pupilIds.front()) continue;
      info->setFamilyId(p.studentId);
      info->setFamilyName(p.studentName);
    }
  }
  info->setSchoolId(schoolId_);
  if (owner) {
    info->setMobilePhone(owner->mobilePhone);
    info->setAccountId(static_cast<int64_t>(owner->accountId));
  }
  return info;
}

std::shared_ptr<QKLClassInfo> DemoData::classInfo(int64_t classId, bool withPupils) const {
  for (const auto& c : classes_) {
    if (c.classId != classId) continue;
    auto info = std::make_shared<QKLClassInfo>();
    info->setClassId(c.classId);
    info->setClassName(c.className);
    info->setGradeLevel(c.gradeLevel);
    info->setGradeId(c.gradeId);
    info->setIsGraduate(false);
    std::vector<std::shared_ptr<QKLStudent>> students;
    for (const auto& p : pupils_) {
      if (p.classId != classId) continue;
      auto s = std::make_shared<QKLStudent>();
      s->setStudentId(p.studentId);
      s->setStudentName(p.studentName);
      s->setStudentNumber(p.studentNumber);
      s->setSeatNumber(p.seatNumber);
      s->setClassId(p.classId);
      students.push_back(std::move(s));
    }
    // Counted before the list is moved away below, and set even when the pupils themselves are
    // left out.
    info->setStudentCount(static_cast<int64_t>(students.size()));
    if (withPupils) info->setStudents(listOf(std::move(students)));
    return info;
  }
  return nullptr;
}

std::vector<std::shared_ptr<QKLClassInfo>> DemoData::classList(int64_t userId) const {
  std::vector<std::shared_ptr<QKLClassInfo>> list;
  if (const User* u = user(userId)) {
    for (int64_t classId : u->classIds) {
      if (auto info = classInfo(classId, true)) list.push_back(std::move(info));
    }
  }
  return list;
}

// School staff (role 3) get one group named after the school, holding teachers and other staff.
// Any other known user gets one group per class, with the users who share it. An unknown user gets
// a book with an empty list, not null.
std::shared_ptr<QKLAddressBook> DemoData::addressBook(int64_t userId) const {
  std::vector<std::shared_ptr<QKLGroup>> groups;
  const User* me = user(userId);
  auto personOf = [this](const User& other) {
    auto person = std::make_shared<QKLPerson>();
    person->setUserId(other.userId);
    person->setName(other.nickName);
    const Account* owner = account(other.accountId);
    person->setTel(owner ? owner->mobilePhone : "");
    person->setAvatarUrl("");
    person->setGender(other.gender);
    person->setRole(other.role);
    return person;
  };
  if (me && me->role == 3) {
    std::vector<std::shared_ptr<QKLPerson>> staff;
    for (const auto& other : users_) {
      if ((other.role == 1 || other.role == 3) && other.userId != userId) staff.push_back(personOf(other));
    }
    groups.push_back(std::make_shared<QKLGroup>(QKLGroup(schoolName_, listOf(std::move(staff)))));
  } else if (me) {
    for (int64_t classId : me->classIds) {
      std::vector<std::shared_ptr<QKLPerson>> members;
      for (const auto& other : users_) {
        // The user and all visitors are left out. Someone who shares two classes with the user
        // appears in both groups, as separate objects.
        if (other.userId == userId || other.role == 7) continue;
        if (std::find(other.classIds.begin(), other.classIds.end(), classId) == other.classIds.end()) continue;
        members.push_back(personOf(other));
      }
      // Only the name is needed, so the pupils are not attached. An unknown class id still gets a
      // group, with an empty name.
      auto info = classInfo(classId, false);
      groups.push_back(std::make_shared<QKLGroup>(QKLGroup(info ? info->className_().value_or("") : std::string(), listOf(std::move(members)))));
    }
  }
  auto book = std::make_shared<QKLAddressBook>();
  book->setGroupList(listOf(std::move(groups)));
  return book;
}

// Builds one configuration per class of the user, with the same subjects in each but separate
// objects, so changing one leaves the others as they are. An unknown user gives an empty map.
std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>> DemoData::behaviourConfigs(int64_t userId) const {
  std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>> configs;
  const User* u = user(userId);
  if (!u) return configs;
  for (int64_t classId : u->classIds) {
    std::vector<std::shared_ptr<QKLPerformanceReportSubject>> subjects;
    for (const auto& s : subjects_) {
      std::vector<std::shared_ptr<QKLPerformanceReportValue>> values;
      std::vector<std::shared_ptr<QKLPerformanceReportValue>> supported;
      for (const auto& v : s.values) {
        auto value = std::make_shared<QKLPerformanceReportValue>();
        value->setType(v.type);
        // The base is joined as it stands, so it has to end with its slash.
        value->setIconOperationURL(behaviourIconBase_ + v.icon + "_op.png");
        value->setIconPresentationURL(behaviourIconBase_ + v.icon + ".png");
        // A supported value names a kind of mark; it carries no count.
        supported.push_back(std::make_shared<QKLPerformanceReportValue>(*value));
        value->setValue(v.value);
        values.push_back(std::move(value));
      }
      auto subject = std::make_shared<QKLPerformanceReportSubject>();
      // The narrow field keeps only the low byte: id 300 travels as 300 & 0xFF = 44, which could
      // also be another subject's id, so the full id is set as well.
      subject->setSubjectId(static_cast<uint8_t>(s.subjectId & 0xFF));
      subject->setSubjectName(s.subjectName);
      subject->setSubjectId64(s.subjectId);
      subject->setValues(listOf(values));
      subject->setSupportValues(listOf(std::move(supported)));
      subjects.push_back(std::move(subject));
    }
    auto config = std::make_shared<QKLPerformanceReportConfig>();
    config->setSubjectList(listOf(std::move(subjects)));
    auto fallback = std::make_shared<QKLPerformanceReportValue>();
    fallback->setType(0);
    fallback->setIconPresentationURL(behaviourIconBase_ + "default.png");
    config->setDefaultOperationType(std::move(fallback));
    configs[classId] = std::move(config);
  }
  return configs;
}

std::vector<std::pair<std::string, int>> DemoData::behaviourIcons() const {
  std::vector<std::pair<std::string, int>> icons;
  for (const auto& s : subjects_) {
    for (const auto& v : s.values) {
      // Two names per value. Values that share an icon are listed once, with the type of the first
      // one found.
      for (const std::string& name : {v.icon + ".png", v.icon + "_op.png"}) {
        auto known = [&name](const auto& icon) { return icon.first == name; };
        if (std::none_of(icons.begin(), icons.end(), known)) icons.emplace_back(name, v.type);
      }
    }
  }
  // The type 0 agrees with the fallback value that behaviourConfigs() builds.
  icons.emplace_back("default.png", 0);
  return icons;
}

std::vector<std::shared_ptr<QKLExamConfig>> DemoData::examConfigs() const {
  std::vector<std::shared_ptr<QKLExamConfig>> list;
  for (const auto& [actionId, value] : exams_) list.push_back(QKLExamConfig::initWithActionId(actionId, value));
  return list;
}

}  // namespace qkl::devserver
