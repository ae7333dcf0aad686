#include "contacts/CallListViewModel.h"

CallListViewModel::CallListViewModel(std::shared_ptr<CallPersonsManager> calls) : calls_(std::move(calls)) {
  if (!calls_) return;
  latestMonthCallPersons_.setValue(calls_->getLatestCallPersons());
  // A call recorded before this list was made is in it already.
  const auto& channel = calls_->updateCallPersonsChannel();
  channel.leadingTerminal().sendNext(nullptr);
  CallPersonsManager* manager = calls_.get();
  following_ += channel.followingTerminal().signal().subscribeNext([this, manager](const std::shared_ptr<CallPerson>& call) {
    if (call) latestMonthCallPersons_.setValue(manager->getLatestCallPersons());
  });
}
