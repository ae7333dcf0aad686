#ifndef QKL_PROFILE_PROFILELAYOUTVIEWMODEL_H_
#define QKL_PROFILE_PROFILELAYOUTVIEWMODEL_H_

#include <memory>

#include "common/CellLayoutTableFooter.h"
#include "common/LayoutViewModel.h"
#include "foundation/Disposable.h"
#include "profile/ProfileServices.h"
#include "profile/ProfileTable.h"

namespace qkl {

// Base of the profile's declarative tables: a subclass describes its rows as a ProfileTable and
// publish() turns that into the storage the layout screen shows, each row filled through the
// profile UI. The table published last stays readable, for tests and for the screens.
// Main thread only.
class ProfileLayoutViewModel : public LayoutViewModel {
 public:
  explicit ProfileLayoutViewModel(ProfileServices services) : services_(std::move(services)) {}

  const ProfileTable& table() const { return table_; }
  // Runs the tap of the row at (section, row) as the table does; false when it has none.
  bool select(int section, int row, ViewController* controller = nullptr) const;
  // The same for the first row titled `title`.
  bool selectTitled(const std::string& title, ViewController* controller = nullptr) const;

  const ProfileServices& services() const { return services_; }

 protected:
  // Publishes `table`; `footer` configures the table footer when the table has one.
  void publish(ProfileTable table, CellLayoutTableFooter::ConfigFooter footer = {});
  // Rebuilds on every true value of the role-switch channel and every value of the profile's
  // update channel from now on; the values both replayed before are emptied first. Once.
  void followUserChanges();

  ProfileServices services_;

 private:
  ProfileTable table_;
  ScopedDisposable followers_;
};

}  // namespace qkl

#endif  // QKL_PROFILE_PROFILELAYOUTVIEWMODEL_H_
