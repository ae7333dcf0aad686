/*
 * Loads behaviour reports page by page for one class and answers a sectioned list's questions
 * about them: a section is a report, a row is one of its subjects. fetchClassList and
 * fetchPerformanceConfig fill the state that merge and the getters consult; each report page goes
 * through merge, which appends it and normalises the whole list. At most one page request is
 * pending, held in loading_. Callbacks check alive_ before they touch the model, and page
 * callbacks also check that their load is still the current one. The getters answer an index
 * outside the list with an empty result.
 */
#include "reports/QKLBehaveBrowseViewModel.h"

#include <algorithm>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "reports/BehaviourSubjects.h"

namespace {

constexpr int32_t kTeacherRole = 1;
}  // namespace

// The page on its way: its request, and the screen's subscription, which a class change ends
// without a value so that no page of one class lands in another's list.
struct QKLBehaveBrowseViewModel::Load {
  qkl::Disposable request;
  std::optional<qkl::Subscriber<std::shared_ptr<ReportList>>> outer;
};

QKLBehaveBrowseViewModel::QKLBehaveBrowseViewModel(qkl::ReportServices services) : services_(std::move(services)) {}

// The flag goes down before the request is disposed, so a callback that fires during or after
// destruction returns without touching members. The waiting subscriber is told nothing here,
// unlike in clearReports.
QKLBehaveBrowseViewModel::~QKLBehaveBrowseViewModel() {
  *alive_ = false;
  if (auto load = std::move(loading_)) load->request.dispose();
}

// The service is called at once, but its signal is subscribed to when the returned one is. That
// signal sends no value, just completion or an error; the classes are read from classList_.
qkl::Signal<bool> QKLBehaveBrowseViewModel::fetchClassList() {
  if (!classList_) classList_ = std::make_shared<ClassList>();
  std::weak_ptr<bool> alive = alive_;
  auto source = services_.fetchClassList ? services_.fetchClassList()
                                         : qkl::Signal<std::shared_ptr<ClassList>>::just(std::make_shared<ClassList>());
  return qkl::Signal<bool>::create([this, alive, source](const qkl::Subscriber<bool>& subscriber) {
    return source.take(1).subscribe(
        [this, alive](const std::shared_ptr<ClassList>& list) {
          auto live = alive.lock();
          // Classes are appended to those already held; a null list adds nothing.
          if (live && *live && list) classList_->insert(classList_->end(), list->begin(), list->end());
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

qkl::Signal<bool> QKLBehaveBrowseViewModel::fetchPerformanceConfig() {
  std::weak_ptr<bool> alive = alive_;
  auto source = services_.fetchBehaviourConfig
                    ? services_.fetchBehaviourConfig()
                    : qkl::Signal<std::shared_ptr<qkl::ReportServices::BehaviourConfig>>::just(nullptr);
  return qkl::Signal<bool>::create([this, alive, source](const qkl::Subscriber<bool>& subscriber) {
    return source.take(1).subscribe(
        [this, alive](const std::shared_ptr<qkl::ReportServices::BehaviourConfig>& configs) {
          auto live = alive.lock();
          // Replaces the whole map. A null result leaves the model without configuration, and
          // currentConfig then returns nullptr.
          if (live && *live) behaviourConfigs_ = configs;
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

qkl::Signal<std::shared_ptr<QKLBehaveBrowseViewModel::ReportList>> QKLBehaveBrowseViewModel::fetchBehaviourPeportSignal() {
  using Result = std::shared_ptr<ReportList>;
  std::weak_ptr<bool> alive = alive_;
  return qkl::Signal<Result>::create([this, alive](const qkl::Subscriber<Result>& subscriber) {
    auto live = alive.lock();
    // While a page is pending, a second subscription completes at once without a value and sends
    // no request.
    if (!live || !*live || loading_) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    if (!reportArray_) reportArray_ = std::make_shared<ReportList>();
    auto request = std::make_shared<QKLGetPerformanceReportReq>();
    request->setClassId(classId_);
    // The context of the last page continues the listing. Without loadMore_ the request starts
    // afresh, but the reports already held stay until clearReports.
    if (loadMore_ && context_) request->setContext(context_);
    // Checked before loading_ is set, so this error leaves nothing pending.
    if (!services_.send) {
      subscriber.sendError(qkl::badReportsReply());
      return qkl::Disposable();
    }
    auto load = std::make_shared<Load>();
    load->outer = subscriber;
    // Set before the request is subscribed to, so that a reply delivered during subscribe is still
    // recognised as current.
    loading_ = load;
    // Weak, because the load owns the request and the request's callbacks hold this pointer; a
    // strong one would keep both alive in a cycle.
    std::weak_ptr<Load> weakLoad = load;
    // Claims the load for the callback that runs first. Clearing loading_ makes later callbacks of
    // the same request get nullptr, so the completion after a reply does nothing. It also happens
    // before the subscriber hears anything, so a subscriber may start the next page from its
    // handler.
    auto current = [this, alive, weakLoad]() -> std::shared_ptr<Load> {
      auto live = alive.lock();
      auto mine = weakLoad.lock();
      if (!live || !*live || !mine || loading_ != mine) return nullptr;
      loading_.reset();
      return mine;
    };
    load->request = services_.send(request).subscribe(
        [this, current](const std::shared_ptr<qkl::ProtocolStruct>& reply) {
          auto mine = current();
          if (!mine) return;
          auto page = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(reply);
          if (!page) {
            mine->outer->sendError(qkl::badReportsReply());
            return;
          }
          merge(*page);
          // Hands out the model's own list, not a copy; later pages and clearReports change it
          // under whoever keeps it.
          mine->outer->sendNext(reportArray_);
          mine->outer->sendCompleted();
        },
        [current](const qkl::Error& error) {
          if (auto mine = current()) mine->outer->sendError(error);
        },
        [current] {
          // A reply stream that ended without a reply: nothing to show, and nothing pending.
          if (auto mine = current()) mine->outer->sendCompleted();
        });
    // Runs when the screen unsubscribes. loading_ is cleared only if it still holds this load, so
    // a newer one stays untouched.
    return qkl::Disposable([this, alive, weakLoad] {
      auto live = alive.lock();
      auto mine = weakLoad.lock();
      if (!live || !*live || !mine) return;
      if (loading_ == mine) loading_.reset();
      mine->request.dispose();
    });
  });
}

void QKLBehaveBrowseViewModel::merge(const QKLGetPerformanceReportRsp& page) {
  if (page.reports()) {
    for (const auto& report : *page.reports()) {
      if (report) reportArray_->push_back(report);
    }
  }
  privilegeStatus_ = page.privilegeStatus();
  // A page without a tip text or a buy url leaves the earlier one in place, whereas the privilege
  // status is taken from every page.
  if (page.tip() && page.tip()->content() && !page.tip()->content()->empty()) tip_ = page.tip();
  if (page.buyUrl()) buyUrl_ = page.buyUrl();
  // Status 1 empties the whole list, earlier pages included. It comes after the append, so this
  // page's reports go too.
  if (privilegeStatus_ == 1) reportArray_->clear();
  // The subjects a report must have come from the map this model fetched; missing names come from
  // the service's cached map, and icons from the icon urls.
  auto config = currentConfig();
  auto configs = services_.cachedBehaviourConfig();
  const auto icons = services_.presentationIconUrls ? services_.presentationIconUrls()
                                                    : qkl::ReportServices::PresentationIcons{};
  // Covers earlier pages as well. A report already in shape holds every configured subject, so
  // another pass with the same configuration keeps its order.
  for (const auto& report : *reportArray_) {
    qkl::normaliseReport(*report, config.get(), services_.studentWithId, configs.get(), icons);
  }
  // Whoever cannot record sees every report opened. This covers the whole list, so a section
  // closed by hand opens again with the next page.
  if (!canRecordBehave()) {
    for (const auto& report : *reportArray_) report->setShowDetail(true);
  }
  hasMore_ = page.hasMore();
  context_ = page.context();
}

int QKLBehaveBrowseViewModel::reportCount() const { return reportArray_ ? static_cast<int>(reportArray_->size()) : 0; }

void QKLBehaveBrowseViewModel::clearReports() {
  if (reportArray_) reportArray_->clear();
  context_.reset();
  // Moved out first, so that callbacks of the old request no longer find their load current. The
  // subscriber then gets a completion without a value, and the request is dropped.
  if (auto load = std::move(loading_)) {
    if (load->outer) load->outer->sendCompleted();
    load->request.dispose();
  }
}

// Only for teachers. A class that is not in the list, or a list not yet loaded, counts as allowed;
// a class found and marked as graduated does not.
bool QKLBehaveBrowseViewModel::canRecordBehave() const {
  if (services_.loginRole() != kTeacherRole) return false;
  if (!classList_) return true;
  auto found = std::find_if(classList_->begin(), classList_->end(),
                            [&](const auto& c) { return c && c->classId() == classId_; });
  return found == classList_->end() || !(*found)->isGraduate();
}

// The bounds check for every lookup by section; callers must expect nullptr.
std::shared_ptr<QKLPerformanceReport> QKLBehaveBrowseViewModel::reportAt(int section) const {
  if (section < 0 || section >= reportCount()) return nullptr;
  return (*reportArray_)[static_cast<size_t>(section)];
}

std::shared_ptr<QKLPerformanceReportSubject> QKLBehaveBrowseViewModel::subjectAt(IndexPath indexPath) const {
  auto report = reportAt(indexPath.section);
  if (!report || !report->subjects() || indexPath.row < 0 ||
      indexPath.row >= static_cast<int>(report->subjects()->size())) {
    return nullptr;
  }
  return (*report->subjects())[static_cast<size_t>(indexPath.row)];
}

std::shared_ptr<QKLPerformanceReportConfig> QKLBehaveBrowseViewModel::currentConfig() const {
  if (!behaviourConfigs_) return nullptr;
  auto found = behaviourConfigs_->find(classId_);
  return found == behaviourConfigs_->end() ? nullptr : found->second;
}

// A closed section has no rows, whatever its number of subjects.
int QKLBehaveBrowseViewModel::cellCountForReportForIndex(int section) const {
  auto report = reportAt(section);
  if (!report || !report->showDetail() || !report->subjects()) return 0;
  return static_cast<int>(report->subjects()->size());
}

int QKLBehaveBrowseViewModel::valuesCountForIndexPath(IndexPath indexPath) const {
  auto subject = subjectAt(indexPath);
  return subject && subject->values() ? static_cast<int>(subject->values()->size()) : 0;
}

std::optional<std::string> QKLBehaveBrowseViewModel::cellTitleStringForIndexPath(IndexPath indexPath) const {
  auto subject = subjectAt(indexPath);
  return subject ? subject->subjectName() : std::nullopt;
}

std::optional<std::string> QKLBehaveBrowseViewModel::cellValueStringForIndexPath(IndexPath indexPath, int valueIndex) const {
  auto subject = subjectAt(indexPath);
  if (!subject || !subject->values() || valueIndex < 0 || valueIndex >= static_cast<int>(subject->values()->size())) {
    return std::nullopt;
  }
  const auto& value = (*subject->values())[static_cast<size_t>(valueIndex)];
  // Values below 1 show no text: 0 gives none, 3 gives "3".
  if (!value || value->value() < 1) return std::nullopt;
  return std::to_string(value->value());
}

std::optional<std::string> QKLBehaveBrowseViewModel::cellImageUrlForIndexPath(IndexPath indexPath, int valueIndex) const {
  auto subject = subjectAt(indexPath);
  if (!subject) return std::nullopt;
  // An index past the subject's values gets the default image, while a null entry within them gets
  // none.
  if (!subject->values() || valueIndex < 0 || valueIndex >= static_cast<int>(subject->values()->size())) {
    return defaultPresentImageUrlString();
  }
  const auto& value = (*subject->values())[static_cast<size_t>(valueIndex)];
  return value ? value->iconPresentationURL() : std::nullopt;
}

// Takes the first configured subject with enough supported values: if the first has 1 and the
// second 3, index 2 is read from the second. The -1 for no type is refused by
// headerTotalCountWithSection and headerImageUrlwithValueType.
int QKLBehaveBrowseViewModel::valueTypeWithIndex(int index) const {
  auto config = currentConfig();
  if (index < 0 || !config || !config->subjectList()) return -1;
  for (const auto& subject : *config->subjectList()) {
    if (subject && subject->supportValues() && static_cast<int>(subject->supportValues()->size()) > index) {
      const auto& value = (*subject->supportValues())[static_cast<size_t>(index)];
      return value ? static_cast<int>(value->type()) : -1;
    }
  }
  return -1;
}

// Adds up one type over all subjects of the report, so 2 in one and 3 in another give "5". A
// report without that type gives "0"; a missing report gives none.
std::optional<std::string> QKLBehaveBrowseViewModel::headerTotalCountWithSection(int section, int valueType) const {
  auto report = reportAt(section);
  if (!report || valueType < 0) return std::nullopt;
  long total = 0;
  if (report->subjects()) {
    for (const auto& subject : *report->subjects()) {
      if (!subject || !subject->values()) continue;
      for (const auto& value : *subject->values()) {
        if (value && static_cast<int>(value->type()) == valueType) total += value->value();
      }
    }
  }
  return std::to_string(total);
}

// Searches the supported values of the configuration, not a report's own. The first match decides,
// even if it has no url.
std::optional<std::string> QKLBehaveBrowseViewModel::headerImageUrlwithValueType(int valueType) const {
  auto config = currentConfig();
  if (valueType < 0 || !config || !config->subjectList()) return std::nullopt;
  for (const auto& subject : *config->subjectList()) {
    if (!subject || !subject->supportValues()) continue;
    for (const auto& value : *subject->supportValues()) {
      if (value && static_cast<int>(value->type()) == valueType) return value->iconPresentationURL();
    }
  }
  return std::nullopt;
}

std::optional<std::string> QKLBehaveBrowseViewModel::defaultPresentImageUrlString() const {
  auto config = currentConfig();
  if (!config || !config->defaultOperationType()) return std::nullopt;
  return config->defaultOperationType()->iconPresentationURL();
}

// No index path means section 0. A teacher gets the name of that report's pupil, and without such
// a report falls through to the account's own name. There an absent name becomes an empty string,
// so no result means no user, or a report without a pupil or pupil name.
std::optional<std::string> QKLBehaveBrowseViewModel::studentNameWithIndexPath(std::optional<IndexPath> indexPath) const {
  auto user = services_.loginUser();
  const int section = indexPath ? indexPath->section : 0;
  if (user && user->role() == kTeacherRole) {
    if (auto report = reportAt(section)) return report->student() ? report->student()->studentName() : std::nullopt;
  }
  if (!user) return std::nullopt;
  const auto& name = user->role() == qkl::kReportsPupilRole ? user->nickName() : user->familyName();
  return name.value_or("");
}

std::optional<std::string> QKLBehaveBrowseViewModel::firstLabelTextWithIndexPath(IndexPath indexPath) const {
  if (services_.loginRole() != kTeacherRole) return std::nullopt;
  auto report = reportAt(indexPath.section);
  return report && report->student() ? report->student()->seatName() : std::nullopt;
}

// Teachers see the pupil's name, other roles the report's title.
std::optional<std::string> QKLBehaveBrowseViewModel::seconedLabelTextWithIndexPath(IndexPath indexPath) const {
  auto report = reportAt(indexPath.section);
  if (!report) return std::nullopt;
  if (services_.loginRole() == kTeacherRole) return report->student() ? report->student()->studentName() : std::nullopt;
  return report->title();
}

// The open state lives on the report itself, so it goes when the list is cleared.
void QKLBehaveBrowseViewModel::reverseReprotStatusWithIndexPath(IndexPath indexPath) {
  if (auto report = reportAt(indexPath.section)) report->setShowDetail(!report->showDetail());
}

bool QKLBehaveBrowseViewModel::showDetailForSection(int section) const {
  auto report = reportAt(section);
  return report && report->showDetail();
}

// The result may be null, which BehaveCommentsLayout::make accepts as no comments.
std::shared_ptr<std::vector<std::shared_ptr<QKLPerformanceReportComment>>> QKLBehaveBrowseViewModel::commentsWithSection(
    int section) const {
  auto report = reportAt(section);
  return report ? report->teacherComments() : nullptr;
}

void QKLBehaveBrowseViewModel::updateOrInsertCellCountPerRow(unsigned count, unsigned section) {
  if (static_cast<int>(section) >= reportCount()) return;
  // The key is the section number as a decimal string; getCellCountPerRowForSection must build it
  // the same way.
  cellCountPerRowDict_[std::to_string(section)] = count;
}

// A section with no stored count gets 1.
unsigned QKLBehaveBrowseViewModel::getCellCountPerRowForSection(unsigned section) const {
  auto found = cellCountPerRowDict_.find(std::to_string(section));
  return found == cellCountPerRowDict_.end() ? 1 : found->second;
}

// The name comes from section 0 for a teacher. Name A and subtitle B give "A的B"; an empty name
// gives just B, without the particle.
std::string QKLBehaveBrowseViewModel::titleWithSubTitle(const std::string& subTitle) const {
  const std::string name = studentNameWithIndexPath(std::nullopt).value_or("");
  return name.empty() ? subTitle : name + "的" + subTitle;
}
