#ifndef QKL_ACTIVITY_QKLACTIVITYEDITMODEL_H_
#define QKL_ACTIVITY_QKLACTIVITYEDITMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/ActivityServices.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"

class QKLAmusement;
class QKLAmusementInfo;
class QKLShare;

namespace qkl {

class ProtocolStruct;

// The model of the form that publishes or edits an activity: the classes the user may address
// (his own classes that have not graduated; for school staff the classes of the school's receiver
// list), the chosen ones and their one-line summary, the create and modify requests (after
// uploading a new cover), the broadcasts of their outcome, and the two questions about unsaved
// input. Chosen receivers are class records (QKLClassInfo) or, for school staff, members whose
// userId is the class id. Main thread only.
class QKLActivityEditModel : public ReactiveViewModel {
 public:
  using Receivers = std::vector<std::shared_ptr<ProtocolStruct>>;
  static constexpr const char* kNoClass = "尚未选择班级";
  static constexpr size_t kThemeLimit = 24;
  static constexpr size_t kTextLimit = 1000;

  explicit QKLActivityEditModel(ActivityServices services);
  ~QKLActivityEditModel() override;

  // Publishes: uploads `cover` first when given; the invitation item once, or the error.
  Signal<std::shared_ptr<QKLShare>> submitActivity(std::shared_ptr<QKLAmusementInfo> info, const RgbImage* cover);
  // Modifies `actId`: uploads `cover` first when given (a new cover only); completes or fails.
  Signal<bool> updateActivity(std::shared_ptr<QKLAmusementInfo> info, const RgbImage* cover, int64_t actId);

  Signal<bool> fetchReciverList();
  size_t reciverCount() const { return reciverList_.size(); }
  const Receivers& reciverList() const { return reciverList_; }
  bool hasGraguateClasses() const { return hasGraguateClasses_; }

  // The summary of the chosen classes, and whether it is the "nothing chosen" text (red).
  std::string selectedReciverNames() const;
  bool summaryIsWarning() const;
  std::optional<Receivers> selectedRecivers() const { return selected_.value(); }
  void setSelectedRecivers(Receivers receivers) { selected_.setValue(std::move(receivers)); }
  void setSelectedReciverWithAmusement(const std::shared_ptr<QKLAmusement>& amusement);
  Signal<std::optional<Receivers>> selectReceiverCountChanged() const { return selected_.values(); }
  // The ids of the chosen classes, in order.
  std::vector<int64_t> selectedIds() const;

  bool hasUnSavedTheme(const std::string& theme, const std::string& start, const std::string& end,
                       const std::string& content, bool hasCover) const;
  bool hasContentChanged(const QKLAmusementInfo& form, bool coverIsChanged, const QKLAmusement& amusement) const;

  // Day strings ("yyyy-MM-dd", the device's time zone) and their local midnights.
  static std::string dateChangToString(int64_t seconds);
  // Local midnight of the day; none for a text that does not read as a day.
  static std::optional<int64_t> changToDate(const std::string& day);
  int64_t getMinimumDate() const;
  std::string getYearString() const;

  // The theme and the text cut to their limits at a character boundary.
  static std::string limitTheme(const std::string& text);
  static std::string limitText(const std::string& text);

 private:
  Signal<std::shared_ptr<QKLShare>> post(std::shared_ptr<QKLAmusementInfo> info);
  Signal<bool> modify(std::shared_ptr<QKLAmusementInfo> info, int64_t actId);

  const ActivityServices services_;
  Receivers reciverList_;
  bool hasGraguateClasses_ = false;
  Property<std::optional<Receivers>> selected_{std::nullopt};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_QKLACTIVITYEDITMODEL_H_
