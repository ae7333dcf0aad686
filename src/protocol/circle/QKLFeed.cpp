// A class-circle post reaches the screens from the server's lists, the cache and as a local
// placeholder that has no server id yet. Records are the same post when they share a positive
// server id, or else when they share the client-made uuid: that is how the placeholder and the
// stored feed the server returns for it (given the placeholder's uuid) meet.

#include "protocol/circle/CircleTypes.h"

bool QKLFeed::isEqualToFeed(const QKLFeed& other) const {
  if (this == &other) return true;
  if (feedId() >= 1 && other.feedId() >= 1 && feedId() == other.feedId()) return true;
  // Also reached when both ids are positive but differ: one post may carry two stored ids.
  const std::optional<std::string>& mine = uuid();
  return mine.has_value() && !mine->empty() && other.uuid() == mine;
}

bool QKLFeed::isEqual(const qkl::ProtocolStruct& object) const {
  const auto* other = dynamic_cast<const QKLFeed*>(&object);
  return other != nullptr && isEqualToFeed(*other);
}

// The identity is not transitive: (id 5, uuid A) equals (id 5, uuid B), which equals (id 0,
// uuid B), which equals (id 7, uuid B)... so chains join any two feeds that carry an id or a uuid.
// A hash that never separates equal feeds must therefore be the same for all of them; feeds are
// kept in ordered lists, so hashed containers of feeds are merely slow, never wrong.
uint64_t QKLFeed::hash() const { return 17; }
