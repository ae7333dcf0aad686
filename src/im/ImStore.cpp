/*
 * Keeps one user's chat data in an ordered key-value store, under key prefixes chosen so that a
 * range scan returns records already sorted. A message takes two entries: its JSON under a key of
 * chatter, time and sequence, and an index entry leading from its id to that key, which the
 * lookups by id follow. One saved counter supplies the sequences of both messages and outbox
 * entries. What goes through write() reaches the store at once or, while a Batch lives, waits in
 * two pending lists that the Batch's destructor writes out.
 */
#include "im/ImStore.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "foundation/Log.h"
#include "storage/OrderedStore.h"

namespace qkl {
namespace {

// Ends each variable part of a key, so that a scan of chatter "12" does not also match the keys of
// chatter "123".
constexpr char kSep = '\x01';
const std::string kMessagePrefix = std::string("m") + kSep;
const std::string kIndexPrefix = std::string("i") + kSep;
const std::string kConversationPrefix = std::string("c") + kSep;
const std::string kOutboxPrefix = std::string("o") + kSep;
const std::string kArchivePrefix = std::string("a") + kSep;
const std::string kUploadPrefix = std::string("u") + kSep;
const std::string kSequenceKey = "s";

// Times sort as unsigned numbers with the sign bit flipped, so negative times come first.
std::string timeText(int64_t timestamp) {
  char text[17];
  // Fixed width and zero padding make text order equal number order. Time 0 becomes
  // 8000000000000000, 1 becomes 8000000000000001 and -1 becomes 7fffffffffffffff, which sorts
  // before both. The buffer holds 16 digits and the terminating zero.
  std::snprintf(text, sizeof text, "%016" PRIx64, static_cast<uint64_t>(timestamp) ^ (uint64_t{1} << 63));
  return text;
}

// Padded to 16 hex digits for the same reason as the times: unpadded, 10 would sort before 9 in
// decimal, while here 9 ends in 09 and 10 in 0a.
std::string sequenceText(uint64_t sequence) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, sequence);
  return text;
}

std::string chatterPrefix(const std::string& chatter) { return kMessagePrefix + chatter + kSep; }

// The length of the well-formed UTF-8 sequence at `at` (which is not ASCII), 0 when there is none.
size_t utf8Length(std::string_view text, size_t at) {
  // A position past the end reads as 0, which is no continuation byte, so a sequence cut off by
  // the end of the text fails without a separate length check.
  auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
  auto continuation = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) { return byte(i) >= low && byte(i) <= high; };
  const unsigned lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte has a narrower range after some leads: E0 needs at least A0, or the form is
    // overlong, and ED allows at most 9F, since above it lie the surrogates. E2 82 AC gives 3, ED
    // A0 80 gives 0.
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(1, low, high) && continuation(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs at least 90 to rule out overlong forms, and F4 allows at most 8F because Unicode
    // ends at U+10FFFF.
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

// Writes a JSON string as nlohmann's dump() does (UTF-8 kept, the control characters escaped);
// bytes that are not UTF-8 become U+FFFD, so that the text always reads back.
void writeString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // start of the run of bytes copied as they are
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 1;
    if (c >= 0x80) {
      // A well-formed sequence stays part of the plain run. Otherwise a single byte is replaced
      // and the scan resumes at the next one, so a text ending in the cut-off pair E2 82 yields
      // two U+FFFD.
      length = utf8Length(text, i);
      if (length > 0) {
        i += length;
        continue;
      }
      length = 1;
    }
    // Flushes the plain run before the escape. For a"b the quote is met at i = 1: "a" is copied,
    // the escaped quote follows, and the next run starts at 2.
    out.append(text.substr(plain, i - plain));
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += "\xEF\xBF\xBD";
        }
    }
    i += length;
    plain = i;
  }
  out.append(text.substr(plain));
  out += '"';
}

// `"key":` and the value, after a comma unless it opens its object.
class ObjectWriter {
 public:
  // The braces follow the writer's lifetime: the constructor opens the object and the destructor
  // closes it. The text is complete only once the writer is gone, and a nested writer must end
  // before its parent writes another key.
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectWriter() { out_ += '}'; }
  // Returns the output so that the caller can append the value. Exactly one value must follow each
  // call, because the comma is written by the next key.
  std::string& key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    writeString(out_, name);
    out_ += ':';
    return out_;
  }
  void string(std::string_view name, std::string_view value) { writeString(key(name), value); }
  void number(std::string_view name, int64_t value) { key(name) += std::to_string(value); }
  void boolean(std::string_view name, bool value) { key(name) += value ? "true" : "false"; }

 private:
  std::string& out_;
  bool first_ = true;
};

// The keys in the order nlohmann's objects write them (sorted), so the bytes are those its dump()
// made before.
void writeBody(std::string& out, const ImMessageBody& body) {
  ObjectWriter json(out);
  switch (body.kind) {
    case ImBodyKind::kText:
      json.number("kind", static_cast<int>(body.kind));
      json.string("text", body.text);
      break;
    case ImBodyKind::kCommand:
      // An absent command is left out rather than written as an empty string, so that bodyOf()
      // reads it back as absent.
      if (body.command) json.string("command", *body.command);
      json.number("kind", static_cast<int>(body.kind));
      break;
    default:
      // Kinds other than text and command share this layout, including numbers outside the enum.
      // The in-memory picture of an image being sent is not stored.
      json.number("attachmentDownloadStatus", body.attachmentDownloadStatus);
      json.number("height", body.height);
      json.number("kind", static_cast<int>(body.kind));
      json.string("localPath", body.localPath);
      json.string("remotePath", body.remotePath);
      json.number("thumbnailDownloadStatus", body.thumbnailDownloadStatus);
      json.string("thumbnailLocalPath", body.thumbnailLocalPath);
      json.string("thumbnailRemotePath", body.thumbnailRemotePath);
      json.number("width", body.width);
      break;
  }
}

// The counterpart of writeBody(). Fields that the kind did not write take their defaults, and a
// missing kind reads as 1, text. A field of the wrong JSON type throws, which decode() catches.
std::shared_ptr<ImMessageBody> bodyOf(const nlohmann::json& json) {
  auto body = std::make_shared<ImMessageBody>();
  body->kind = static_cast<ImBodyKind>(json.value("kind", 1));
  body->text = json.value("text", "");
  if (json.contains("command")) body->command = json.value("command", "");
  body->localPath = json.value("localPath", "");
  body->remotePath = json.value("remotePath", "");
  body->thumbnailLocalPath = json.value("thumbnailLocalPath", "");
  body->thumbnailRemotePath = json.value("thumbnailRemotePath", "");
  body->width = json.value("width", 0);
  body->height = json.value("height", 0);
  body->thumbnailDownloadStatus = json.value("thumbnailDownloadStatus", 0);
  body->attachmentDownloadStatus = json.value("attachmentDownloadStatus", 0);
  return body;
}

}  // namespace

ImStore::ImStore(std::shared_ptr<OrderedStore> store) : store_(std::move(store)) {
  // The counter is stored in decimal, unlike the hex in the keys. Without a stored value it stays
  // 0 and the first sequence handed out is 1.
  if (auto stored = store_->get(kSequenceKey)) sequence_ = std::strtoull(stored->c_str(), nullptr, 10);
}

std::string ImStore::encode(const ImMessage& message) {
  std::string out;
  out.reserve(256 + message.messageId.size() * 2);
  {
    // The enclosing block ends before the return, so the closing brace is already in the text.
    // Keys must be added in sorted order, as in writeBody().
    ObjectWriter json(out);
    // Refers to the same string that the writer appends to, so the array's text lands directly
    // after its key.
    std::string& bodies = json.key("bodies");
    bodies += '[';
    bool first = true;
    for (const auto& body : message.messageBodies) {
      if (!body) continue;
      if (!first) bodies += ',';
      first = false;
      writeBody(bodies, *body);
    }
    bodies += ']';
    json.string("chatter", message.conversationChatter);
    {
      // Has a block of its own so that its brace closes before "from" is written. The map iterates
      // in key order, which keeps these keys sorted too.
      ObjectWriter ext(json.key("ext"));
      for (const auto& [key, value] : message.ext) ext.string(key, value);
    }
    json.string("from", message.from);
    json.string("groupSender", message.groupSenderName);
    json.string("id", message.messageId);
    json.boolean("read", message.isRead);
    json.number("state", message.deliveryState);
    json.number("time", message.timestamp);
    json.string("to", message.to);
    json.number("type", message.messageType);
  }
  return out;
}

ImMessagePtr ImStore::decode(const std::string& bytes) {
  // Parsing with exceptions off turns malformed text into a discarded value, which is not an
  // object and so gives null. The try block below deals with well-formed JSON whose fields have
  // unexpected types.
  const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
  if (!json.is_object()) return nullptr;
  try {
    auto message = std::make_shared<ImMessage>();
    message->messageId = json.value("id", "");
    message->from = json.value("from", "");
    message->to = json.value("to", "");
    message->conversationChatter = json.value("chatter", "");
    message->groupSenderName = json.value("groupSender", "");
    message->messageType = json.value("type", 0);
    message->timestamp = json.value("time", int64_t{0});
    message->deliveryState = json.value("state", 0);
    message->isRead = json.value("read", false);
    // The contains() test has to come first: on a const json, operator[] requires the key to
    // exist.
    if (json.contains("bodies") && json["bodies"].is_array()) {
      for (const auto& body : json["bodies"]) {
        if (body.is_object()) message->messageBodies.push_back(bodyOf(body));
      }
    }
    if (json.contains("ext") && json["ext"].is_object()) message->ext = json["ext"].get<std::map<std::string, std::string>>();
    return message;
  } catch (const nlohmann::json::exception& error) {
    QKL_LOG_WARNING("a stored chat message does not decode: {}", error.what());
    return nullptr;
  }
}

// Advances the counter in memory only. Callers put the new value under kSequenceKey in the same
// write as the entry that uses it, so a reopened store does not hand the number out again.
uint64_t ImStore::nextSequence() { return ++sequence_; }

// Chatter "12", time 1000 and sequence 5 give m, 12, 80000000000003e8 and 0000000000000005, joined
// by the separator. The sequence keeps messages of the same millisecond apart, in order of
// insertion.
std::string ImStore::messageKey(const ImMessage& message, uint64_t sequence) const {
  return chatterPrefix(message.conversationChatter) + timeText(message.timestamp) + kSep + sequenceText(sequence);
}

bool ImStore::insertMessage(const ImMessage& message) {
  // A message without an id is refused as well, since the index could not find it again.
  if (message.messageId.empty() || containsMessage(message.messageId)) return false;
  const uint64_t sequence = nextSequence();
  const std::string key = messageKey(message, sequence);
  // Message, index entry and counter go into one write, so that neither of the first two is stored
  // without the other.
  return write({{key, encode(message)}, {kIndexPrefix + message.messageId, key}, {kSequenceKey, std::to_string(sequence)}});
}

bool ImStore::updateMessage(const ImMessage& message) {
  auto key = store_->get(kIndexPrefix + message.messageId);
  if (!key) return false;
  // Writes to the key made at insertion. A changed chatter or timestamp is therefore stored in the
  // value but does not move the message within the scans.
  return write({{*key, encode(message)}});
}

bool ImStore::removeMessage(const std::string& messageId) {
  auto key = store_->get(kIndexPrefix + messageId);
  if (!key) return false;
  return store_->write({}, {*key, kIndexPrefix + messageId});
}

bool ImStore::containsMessage(const std::string& messageId) const { return store_->get(kIndexPrefix + messageId).has_value(); }

// Takes two lookups, id to key and key to JSON, and gives null when either finds nothing or the
// JSON does not decode.
ImMessagePtr ImStore::messageWithId(const std::string& messageId) const {
  auto key = store_->get(kIndexPrefix + messageId);
  if (!key) return nullptr;
  auto bytes = store_->get(*key);
  return bytes ? decode(*bytes) : nullptr;
}

std::vector<ImMessagePtr> ImStore::messagesBefore(const std::string& chatter, size_t limit, int64_t beforeTimestamp) const {
  const std::string prefix = chatterPrefix(chatter);
  std::vector<ImMessagePtr> messages;
  // The bound ends after the time, so a message of exactly that time has a longer key and sorts
  // above it, outside the scan. Entries come newest first, and inserting at the front turns them
  // round. An entry that does not decode still uses up one of the `limit` places.
  for (const auto& [key, value] : store_->scanBackward(prefix, prefix + timeText(beforeTimestamp), limit)) {
    if (auto message = decode(value)) messages.insert(messages.begin(), std::move(message));
  }
  return messages;
}

ImMessagePtr ImStore::latestMessage(const std::string& chatter) const {
  auto entries = store_->scanBackward(chatterPrefix(chatter), "", 1);
  return entries.empty() ? nullptr : decode(entries.front().second);
}

void ImStore::removeMessagesOf(const std::string& chatter) {
  for (;;) {
    // Removes up to 256 messages a round, to bound the memory used. The removal goes straight to
    // the store rather than through write(): queued in a batch, it would leave the entries in
    // place and the loop would keep finding them.
    auto entries = store_->scanForward(chatterPrefix(chatter), "", 256);
    if (entries.empty()) return;
    std::vector<std::string> removals;
    for (const auto& [key, value] : entries) {
      removals.push_back(key);
      if (auto message = decode(value)) removals.push_back(kIndexPrefix + message->messageId);
    }
    // Stopping on a failed write keeps the loop from scanning the same entries forever.
    if (!store_->write({}, removals)) return;
  }
}

std::vector<ImStore::ConversationRecord> ImStore::conversations() const {
  std::vector<ConversationRecord> records;
  for (const auto& [key, value] : store_->scanForward(kConversationPrefix, "", SIZE_MAX)) {
    const nlohmann::json json = nlohmann::json::parse(value, nullptr, false);
    if (!json.is_object()) continue;
    ConversationRecord record;
    // The chatter is stored only in the key, so it is cut out of it here. Records come in the text
    // order of their chatters.
    record.chatter = key.substr(kConversationPrefix.size());
    record.type = json.value("type", 0);
    record.unread = json.value("unread", 0L);
    record.hidden = json.value("hidden", false);
    records.push_back(std::move(record));
  }
  return records;
}

std::optional<ImStore::ConversationRecord> ImStore::conversation(const std::string& chatter) const {
  auto value = store_->get(kConversationPrefix + chatter);
  if (!value) return std::nullopt;
  const nlohmann::json json = nlohmann::json::parse(*value, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  return ConversationRecord{chatter, json.value("type", 0), json.value("unread", 0L), json.value("hidden", false)};
}

// Replaces the whole record, so a caller changing one field has to pass the others along with it.
void ImStore::putConversation(const ConversationRecord& record) {
  std::string value;
  {
    ObjectWriter json(value);
    json.boolean("hidden", record.hidden);
    json.number("type", record.type);
    json.number("unread", record.unread);
  }
  write({{kConversationPrefix + record.chatter, std::move(value)}});
}

bool ImStore::write(std::vector<std::pair<std::string, std::string>> puts, std::vector<std::string> removals) {
  // While a batch is under way, the true returned below means queued, not stored.
  if (!batching_) return store_->write(puts, removals);
  for (auto& put : puts) pendingPuts_.push_back(std::move(put));
  for (auto& key : removals) pendingRemovals_.push_back(std::move(key));
  return true;
}

ImStore::Batch::Batch(ImStore& store) : store_(store) { store_.batching_ = true; }

ImStore::Batch::~Batch() {
  // Ends batching first, so that later calls write directly again. A batch that gathered nothing
  // makes no write.
  store_.batching_ = false;
  if (store_.pendingPuts_.empty() && store_.pendingRemovals_.empty()) return;
  store_.store_->write(store_.pendingPuts_, store_.pendingRemovals_);
  store_.pendingPuts_.clear();
  store_.pendingRemovals_.clear();
}

std::vector<std::string> ImStore::outbox() const {
  std::vector<std::string> ids;
  for (const auto& [key, value] : store_->scanForward(kOutboxPrefix, "", SIZE_MAX)) ids.push_back(value);
  return ids;
}

void ImStore::addToOutbox(const std::string& messageId) {
  const uint64_t sequence = nextSequence();
  // Two entries point at each other: the "o" entry gives the order of sending and the "O" entry
  // finds it by id. With sequence 12, "o" plus 000000000000000c holds the id, and "O" plus the id
  // holds 000000000000000c.
  write({{kOutboxPrefix + sequenceText(sequence), messageId},
                 {std::string("O") + kSep + messageId, sequenceText(sequence)},
                 {kSequenceKey, std::to_string(sequence)}});
}

void ImStore::removeFromOutbox(const std::string& messageId) {
  const std::string back = std::string("O") + kSep + messageId;
  auto sequence = store_->get(back);
  // An id that is not listed is ignored, so acknowledging a message twice does no harm.
  if (!sequence) return;
  write({}, {kOutboxPrefix + *sequence, back});
}

std::vector<std::string> ImStore::uploads() const {
  std::vector<std::string> ids;
  for (const auto& [key, value] : store_->scanForward(kUploadPrefix, "", SIZE_MAX)) ids.push_back(key.substr(kUploadPrefix.size()));
  return ids;
}

// The id is in the key and the value carries nothing, so adding an id again changes nothing.
// Uploads are stored at once, even while a batch lives.
void ImStore::addUpload(const std::string& messageId) { store_->put(kUploadPrefix + messageId, ""); }

void ImStore::removeUpload(const std::string& messageId) { store_->write({}, {kUploadPrefix + messageId}); }

std::string ImStore::archivePosition(const std::string& archive) const {
  return store_->get(kArchivePrefix + archive).value_or("");
}

// Bypasses the batch too: the new position is in the store as soon as this returns, ahead of
// messages still queued.
void ImStore::setArchivePosition(const std::string& archive, const std::string& id) { store_->put(kArchivePrefix + archive, id); }

}  // namespace qkl
