/*
 * Gives the address book tests a sender that holds back each reply until the test releases it, and
 * builders for the protocol objects that go into those replies. A manager under test calls the
 * function from sender(), and its request then waits in a queue until reply() or fail() ends it,
 * oldest first. The builders nest: person() goes into group(), group() into book(), and book()
 * into bookReply().
 */
#ifndef QKL_TESTS_ADDRESSBOOK_ADDRESSBOOKTESTING_H_
#define QKL_TESTS_ADDRESSBOOK_ADDRESSBOOKTESTING_H_

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Subject.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/ProtocolStruct.h"

namespace qkl::testing {

// Stands in for the service session: records each request and answers it when told to.
class ScriptedSender {
 public:
  using Response = std::shared_ptr<qkl::ProtocolStruct>;

  // The returned function captures this, so the ScriptedSender has to outlive whatever manager
  // holds that function.
  std::function<qkl::Signal<Response>(std::shared_ptr<qkl::ProtocolStruct>)> sender() {
    return [this](std::shared_ptr<qkl::ProtocolStruct> request) {
      requests.push_back(std::move(request));
      qkl::Subject<Response> reply;
      pending_.push_back(reply);
      return reply.signal();
    };
  }
  size_t pendingCount() const { return pending_.size(); }
  // Answers the oldest request still waiting.
  void reply(Response response) {
    // The request leaves the queue before it is answered, so a subscriber that sends again during
    // the reply queues behind those still waiting.
    qkl::Subject<Response> next = take();
    next.sendNext(response);
    next.sendCompleted();
  }
  void fail(qkl::Error error) { take().sendError(error); }

  // Answered requests stay here, so an index counts from the first request sent.
  std::vector<std::shared_ptr<qkl::ProtocolStruct>> requests;

 private:
  // Needs a waiting request: front() and pop_front() on an empty deque are undefined.
  qkl::Subject<Response> take() {
    qkl::Subject<Response> next = pending_.front();
    pending_.pop_front();
    return next;
  }
  std::deque<qkl::Subject<Response>> pending_;
};

inline std::shared_ptr<QKLPerson> person(int64_t userId, std::string name, std::string tel = "") {
  auto p = std::make_shared<QKLPerson>();
  p->setUserId(userId);
  p->setName(std::move(name));
  p->setTel(std::move(tel));
  return p;
}

// An empty persons vector still gives the group a list, of size zero, which differs from having no
// list.
inline std::shared_ptr<QKLGroup> group(std::string name, std::vector<std::shared_ptr<QKLPerson>> persons) {
  auto g = std::make_shared<QKLGroup>();
  g->setGroupName(std::move(name));
  g->setPersonList(std::make_shared<std::vector<std::shared_ptr<QKLPerson>>>(std::move(persons)));
  return g;
}

// A receiver group whose members are named "成员<id>".
inline std::shared_ptr<QKLGroupV2> groupV2(std::string name, std::vector<int64_t> ids) {
  auto group = std::make_shared<QKLGroupV2>();
  group->setGroupName(std::move(name));
  auto members = std::make_shared<std::vector<std::shared_ptr<QKLMember>>>();
  for (int64_t id : ids) {
    auto member = std::make_shared<QKLMember>();
    member->setUserId(id);
    member->setName("成员" + std::to_string(id));
    members->push_back(member);
  }
  group->setMemberList(members);
  return group;
}

inline std::shared_ptr<QKLAddressBook> book(std::vector<std::shared_ptr<QKLGroup>> groups) {
  auto b = std::make_shared<QKLAddressBook>();
  b->setGroupList(std::make_shared<std::vector<std::shared_ptr<QKLGroup>>>(std::move(groups)));
  return b;
}

inline std::shared_ptr<QKLGetAddressBookRsp> bookReply(std::shared_ptr<QKLAddressBook> addressBook) {
  auto reply = std::make_shared<QKLGetAddressBookRsp>();
  reply->setAddressBook(std::move(addressBook));
  return reply;
}

}  // namespace qkl::testing

#endif  // QKL_TESTS_ADDRESSBOOK_ADDRESSBOOKTESTING_H_
