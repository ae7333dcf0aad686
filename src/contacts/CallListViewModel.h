#ifndef QKL_CONTACTS_CALLLISTVIEWMODEL_H_
#define QKL_CONTACTS_CALLLISTVIEWMODEL_H_

#include <memory>

#include "common/ReactiveViewModel.h"
#include "contacts/CallPersonsManager.h"
#include "foundation/Disposable.h"
#include "foundation/Property.h"

// The calls of the last month, following every new recording while the view model lives.
// Main thread only.
class CallListViewModel : public qkl::ReactiveViewModel {
 public:
  // `calls` may be null: the list is then empty.
  explicit CallListViewModel(std::shared_ptr<CallPersonsManager> calls);

  const qkl::Property<CallPersonsManager::CallList>& latestMonthCallPersons() const { return latestMonthCallPersons_; }
  const std::shared_ptr<CallPersonsManager>& callPersonsManager() const { return calls_; }

 private:
  const std::shared_ptr<CallPersonsManager> calls_;
  qkl::Property<CallPersonsManager::CallList> latestMonthCallPersons_;
  qkl::ScopedDisposable following_;
};

#endif  // QKL_CONTACTS_CALLLISTVIEWMODEL_H_
