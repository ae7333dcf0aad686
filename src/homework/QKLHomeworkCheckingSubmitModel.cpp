/*
 * Submits homework for checking: uploads the photos one after another, posts their addresses with
 * the subject and the text, then builds a local homework record from the reply and sends it to the
 * channel center. The subject list must be fetched first for the lookups by id and name to find
 * anything; submitting works without it, with an unnamed subject. Upload tasks gather in tasks_
 * and are cleaned when a submission fails or the model goes.
 */
#include "homework/QKLHomeworkCheckingSubmitModel.h"

#include <unicode/unistr.h>

#include <chrono>

#include "channels/QKLChannelCenter.h"
#include "foundation/Clock.h"
#include "foundation/ErrorReason.h"
#include "foundation/GraphemeIterator.h"
#include "protocol/zq/ZqTypes.h"
#include "taskqueue/QKLUploadTask.h"

namespace qkl {

namespace {

// Counts what a reader sees as characters: an e followed by a combining accent is 1 here but 2
// code points. Without an iterator it falls back to code points. Empty text gives 0.
int64_t characterCount(const std::string& text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  icu::BreakIterator* iterator = threadCharacterIterator();
  if (!iterator) return unicode.countChar32();
  iterator->setText(unicode);
  int64_t count = 0;
  for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) ++count;
  return count;
}

}  // namespace

QKLHomeworkCheckingSubmitModel::QKLHomeworkCheckingSubmitModel(HomeworkServices services)
    : services_(std::move(services)) {}

QKLHomeworkCheckingSubmitModel::~QKLHomeworkCheckingSubmitModel() {
  // The chain ends first, so no task being cleaned can lead on to the next upload.
  ended_.sendNext(true);
  cleanTasks();
}

void QKLHomeworkCheckingSubmitModel::cleanTasks() {
  for (const auto& task : tasks_) {
    if (task) task->clean();
  }
  tasks_.clear();
}

Signal<QKLHomeworkCheckingSubmitModel::Subjects> QKLHomeworkCheckingSubmitModel::fetchSubjectList() {
  return services_.request<ZQGetReviewSubjectListRsp>(std::make_shared<ZQGetReviewSubjectListReq>())
      .takeUntil(ended_.signal())
      .map([this](const std::shared_ptr<ZQGetReviewSubjectListRsp>& reply) {
        Subjects subjects;
        if (reply->subjectList()) {
          for (const auto& subject : *reply->subjectList()) {
            // The lookups below dereference entries unchecked and use 0 for no subject, so null
            // entries and ids below 1 are left out.
            if (subject && subject->subjectId() > 0) subjects.push_back(subject);
          }
        }
        subjectList_ = subjects;
        return subjects;
      });
}

Signal<std::shared_ptr<ZQPostHomeworkRsp>> QKLHomeworkCheckingSubmitModel::submitHomeworkWithAssets(
    const std::vector<std::filesystem::path>& assets, const std::string& text, int64_t subjectId) {
  using Step = std::function<Signal<std::shared_ptr<ZQPostHomeworkRsp>>(size_t, std::vector<std::string>)>;
  auto step = std::make_shared<Step>();
  // The function refers to itself weakly, since a strong copy inside it would be a cycle that
  // never frees. The signal below and each running upload hold the strong ones.
  std::weak_ptr<Step> weakStep = step;
  *step = [this, assets, text, subjectId, weakStep](size_t index, std::vector<std::string> urls) {
    // With two photos the calls are step(0, {}), step(1, {a}) and step(2, {a, b}), the last of
    // which posts; the addresses keep the order of the assets. No photos means posting at once.
    if (index == assets.size()) return submitHomeworkWithPhotoUrls(urls, text, subjectId);
    // Each photo is staged and uploaded only when its turn comes.
    std::shared_ptr<QKLTask> task =
        services_.makeUploadTask ? services_.makeUploadTask(assets[index]) : QKLUploadTask::taskWithImageAssset(assets[index]);
    if (!task) {
      return Signal<std::shared_ptr<ZQPostHomeworkRsp>>::error(errorWithCode(-1, std::string("上传的文件不存在")));
    }
    tasks_.push_back(task);
    auto next = weakStep.lock();
    return task->resume().take(1).flattenMap([next, index, urls](const std::any& value) {
      // The pointer form of any_cast gives null for a value of another type instead of throwing,
      // and that ends the submission with an error.
      const auto* url = std::any_cast<std::string>(&value);
      if (!url || !next) {
        return Signal<std::shared_ptr<ZQPostHomeworkRsp>>::error(errorWithCode(-1, std::string("上传失败")));
      }
      auto more = urls;
      more.push_back(*url);
      return (*next)(index + 1, std::move(more));
    });
  };
  // Nothing is staged until someone subscribes.
  return Signal<std::shared_ptr<ZQPostHomeworkRsp>>::create(
             [step](const Subscriber<std::shared_ptr<ZQPostHomeworkRsp>>& subscriber) {
               return (*step)(0, {}).subscribe(subscriber);
             })
      .takeUntil(ended_.signal())
      // Staged copies of a failed submission are not kept for a later try.
      .doError([this](const Error&) { cleanTasks(); });
}

Signal<std::shared_ptr<ZQPostHomeworkRsp>> QKLHomeworkCheckingSubmitModel::submitHomeworkWithPhotoUrls(
    const std::vector<std::string>& urls, const std::string& text, int64_t subjectId) {
  auto request = std::make_shared<ZQPostHomeworkReq>();
  request->setPhotoList(std::make_shared<std::vector<std::string>>(urls));
  request->setSubjectId(subjectId);
  request->setText(text);
  const QKLChannelCenter* channels = services_.channels;
  // Looked up before sending, so a list fetched again meanwhile does not change the announced
  // subject.
  auto subject = getSubjectById(subjectId);
  return services_.request<ZQPostHomeworkRsp>(request).takeUntil(ended_.signal()).doNext(
      [channels, subject, urls, text, subjectId](const std::shared_ptr<ZQPostHomeworkRsp>& reply) {
        auto homework = std::make_shared<ZQHomework>();
        homework->setHomeworkId(reply->homeworkId());
        if (subject) {
          homework->setSubject(subject);
        } else {
          auto unnamed = std::make_shared<ZQSubjectInfo>();
          unnamed->setSubjectId(subjectId);
          homework->setSubject(unnamed);
        }
        homework->setState(0);
        homework->setCreateTime(
            std::chrono::duration_cast<std::chrono::seconds>(Clock::current().now().time_since_epoch()).count());
        homework->setMemo(text);
        homework->setRightCount(0);
        homework->setWrongCount(0);
        homework->setPhotoList(std::make_shared<std::vector<std::string>>(urls));
        if (channels) channels->postHomeworkCheckingSubject().sendNext(homework);
      });
}

std::vector<std::vector<std::string>> QKLHomeworkCheckingSubmitModel::getSubjectsPikcerViewDataSource() const {
  std::vector<std::string> names;
  if (subjectList_) {
    // A nameless subject still takes a row, which keeps row numbers equal to positions in
    // subjectList_.
    for (const auto& subject : *subjectList_) names.push_back(subject->name().value_or(""));
  }
  return {names};
}

// The first match wins when names repeat; 0 means no name, no list or no match.
int64_t QKLHomeworkCheckingSubmitModel::getSubjectIdByName(const std::optional<std::string>& name) const {
  if (!name || !subjectList_) return 0;
  for (const auto& subject : *subjectList_) {
    if (subject->name() == name) return subject->subjectId();
  }
  return 0;
}

std::shared_ptr<ZQSubjectInfo> QKLHomeworkCheckingSubmitModel::getSubjectById(int64_t subjectId) const {
  if (subjectId == 0 || !subjectList_) return nullptr;
  for (const auto& subject : *subjectList_) {
    if (subject->subjectId() == subjectId) return subject;
  }
  return nullptr;
}

std::optional<std::string> QKLHomeworkCheckingSubmitModel::getSubjectNameById(int64_t subjectId) const {
  auto subject = getSubjectById(subjectId);
  return subject ? subject->name() : std::nullopt;
}

bool QKLHomeworkCheckingSubmitModel::noteFits(const std::string& changed, bool isDeletion) {
  // A deletion passes whatever the length, so a note over the limit can still be shortened.
  return isDeletion || characterCount(changed) <= kMaxNoteLength;
}

}  // namespace qkl
