// The chat of a signed-in user with 1,000 conversations, as the conversation list and the
// messages tab benchmarks both hold it: 20 groups and 980 parents and colleagues, each with its
// newest message (every tenth a picture), a quarter with unread messages (one over 99), at
// distinct times an hour apart.

#ifndef QKL_BENCH_CHAT_BENCHCONVERSATIONS_H_
#define QKL_BENCH_CHAT_BENCHCONVERSATIONS_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "im/FakeImClient.h"
#include "im/ImClient.h"

namespace qkl::bench {

inline constexpr int kConversations = 1000;
inline constexpr int kConversationGroups = 20;

inline std::string conversationGroupId(int k) { return "group" + std::to_string(k); }

// Stores the conversations in `client` for the user `me`, their messages' ids starting with
// `prefix`, their texts taken in turn from `texts`; the groups are the client's cached and
// server groups.
inline void storeConversations(FakeImClient& client, const std::string& me, const std::string& prefix,
                               std::span<const char* const> texts) {
  std::vector<ImGroupPtr> groups;
  for (int k = 0; k < kConversationGroups; ++k) {
    auto group = std::make_shared<ImGroup>();
    group->groupId = conversationGroupId(k);
    group->groupSubject = "三年级" + std::to_string(k + 1) + "班家长群";
    groups.push_back(group);
  }
  client.setCachedGroups(groups);
  client.serverGroups = groups;
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  constexpr int kEvery = kConversations / kConversationGroups;
  for (int i = 0; i < kConversations; ++i) {
    const bool group = i % kEvery == 7;
    const std::string chatter = group ? conversationGroupId(i / kEvery) : std::to_string(30000 + i);
    const int unread = i % 4 == 1 ? (i == 5 ? 120 : 1 + i % 12) : 0;
    for (int m = 0; m <= unread; ++m) {
      auto message = std::make_shared<ImMessage>();
      message->messageId = prefix + std::to_string(i) + "-" + std::to_string(m);
      message->from = chatter;
      message->to = me;
      message->conversationChatter = chatter;
      message->messageType = group ? kImGroupChat : kImChat;
      message->timestamp = now - static_cast<int64_t>(i) * 3600 * 1000 - (unread - m);
      message->deliveryState = kImDelivered;
      if (i % 10 == 9 && m == unread) {
        auto body = std::make_shared<ImMessageBody>();
        body->kind = ImBodyKind::kImage;
        message->messageBodies = {body};
      } else {
        message->messageBodies = {makeTextBody(texts[(i * 3 + m) % texts.size()])};
      }
      client.addStored(message, true, m == 0 && unread == 0);
    }
  }
}

}  // namespace qkl::bench

#endif  // QKL_BENCH_CHAT_BENCHCONVERSATIONS_H_
