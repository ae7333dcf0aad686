/*
 * Hands out device tokens, binds them to accounts and passes payloads from senders to devices that
 * poll. Device state lives in devices_ under mutex_, and changed_ links the handlers: sendToUser
 * fills queues and wakes the polls, handleRegister wakes waitForDevice, stop wakes everyone. A
 * device goes through three calls in order: it gets a token, registers an account, then polls.
 * listen mounts the routes before the server starts.
 */
#include "devserver/counts/PushService.h"

#include <openssl/rand.h>

#include <cstdio>

#include "devserver/http/GuardedServer.h"

namespace qkl::devserver {
namespace {

// 16 random bytes become 32 hex digits. An empty result means the random source failed, which
// handleDevice answers with 500.
std::string randomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  std::string text;
  // Two digits and the terminating null that snprintf writes.
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

void reply(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

}  // namespace

PushService::PushService(CountSetter setCount) : setCount_(std::move(setCount)) {}

// The routes hold `this`, so the server has to stop before the members go away.
PushService::~PushService() { stop(); }

void PushService::mount(httplib::Server& server) {
  server.Post("/push/device", [this](const httplib::Request&, httplib::Response& response) { handleDevice(response); });
  server.Post("/push/register",
              [this](const httplib::Request& request, httplib::Response& response) { handleRegister(request, response); });
  server.Get("/push/poll", [this](const httplib::Request& request, httplib::Response& response) { handlePoll(request, response); });
  server.Post("/push/send", [this](const httplib::Request& request, httplib::Response& response) { handleSend(request, response); });
  // Runs while the server is being set up, so a function set after listen() has no effect on it.
  if (alsoServe_) alsoServe_(server);
}

// A second call while running changes nothing and returns 0, the same value as a failed start.
// Bodies are limited to 64 << 10 = 65536 bytes.
int PushService::listen(int port) {
  if (server_.isRunning()) return 0;
  ServerLimits limits;
  limits.maxBodyBytes = 64 << 10;
  auto server = std::make_unique<GuardedHttpServer>(limits);
  mount(*server);
  {
    std::lock_guard lock(mutex_);
    // Cleared before the start: left over from an earlier stop(), it would make every poll return
    // at once.
    stopping_ = false;
  }
  const int bound = server_.start(std::move(server), port);
  if (bound != 0) port_ = bound;
  return bound;
}

// The flag is set and the waiters are woken before the server stops; otherwise a waiting poll
// could hold its worker for the rest of kPollWait.
void PushService::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_.stop();
}

void PushService::handleDevice(httplib::Response& response) {
  const std::string token = randomToken();
  if (token.empty()) return reply(response, 500, {{"error", "no randomness"}});
  std::lock_guard lock(mutex_);
  // Creates the entry. Its account is "*" until registration, which equals no decimal user id, so
  // nothing is queued for it yet.
  devices_[token];
  reply(response, 200, {{"token", token}});
}

void PushService::handleRegister(const httplib::Request& request, httplib::Response& response) {
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
  // ends in the 400 below.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("token") || !body["token"].is_string() || !body.contains("account") ||
      !body["account"].is_string()) {
    return reply(response, 400, {{"error", "token and account are required"}});
  }
  {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(body["token"].get<std::string>());
    if (it == devices_.end()) return reply(response, 404, {{"error", "unknown device"}});
    // Registering again replaces the account and leaves the queue as it is.
    it->second.account = body["account"].get<std::string>();
  }
  changed_.notify_all();
  reply(response, 200, nlohmann::json::object());
}

void PushService::handlePoll(const httplib::Request& request, httplib::Response& response) {
  const std::string token = request.get_param_value("token");
  std::unique_lock lock(mutex_);
  if (devices_.find(token) == devices_.end()) return reply(response, 404, {{"error", "unknown device"}});
  // The wait releases the mutex, so the device is looked up afresh in the condition and again
  // afterwards. On time-out the answer is an empty array with status 200.
  changed_.wait_for(lock, kPollWait, [&] {
    auto it = devices_.find(token);
    return stopping_ || it == devices_.end() || !it->second.queue.empty();
  });
  nlohmann::json payloads = nlohmann::json::array();
  if (auto it = devices_.find(token); it != devices_.end()) {
    // Payloads are moved out and the queue is cleared under one lock, so two polls of the same
    // token never get the same payload.
    for (auto& payload : it->second.queue) payloads.push_back(std::move(payload));
    it->second.queue.clear();
  }
  lock.unlock();
  reply(response, 200, payloads);
}

void PushService::handleSend(const httplib::Request& request, httplib::Response& response) {
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("userId") || !body["userId"].is_number_integer()) {
    return reply(response, 400, {{"error", "userId is required"}});
  }
  // A payload that is missing or not an object is sent as {}.
  const nlohmann::json payload = body.contains("payload") && body["payload"].is_object() ? body["payload"] : nlohmann::json::object();
  const nlohmann::json count = body.contains("count") ? body["count"] : nlohmann::json();
  // An absent or null count means none. The check comes before sendToUser, so a refused request
  // delivers nothing.
  if (!count.is_null() && (!count.is_object() || !count.contains("key") || !count["key"].is_string())) {
    return reply(response, 400, {{"error", "count needs a key"}});
  }
  const size_t delivered = sendToUser(body["userId"].get<int64_t>(), payload, count);
  reply(response, 200, {{"delivered", delivered}});
}

size_t PushService::sendToUser(int64_t userId, const nlohmann::json& payload, const nlohmann::json& count) {
  // The setter runs before the payload is queued, so a client that asks for its counts on
  // receiving it finds the new one. It runs outside the mutex, and even when no device is bound.
  if (count.is_object() && setCount_) setCount_(userId, count);
  const std::string account = std::to_string(userId);
  size_t delivered = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto& [token, device] : devices_) {
      if (device.account != account) continue;
      device.queue.push_back(payload);
      // The 65th waiting payload pushes out the oldest. The device still counts as delivered.
      if (device.queue.size() > kQueueLimit) device.queue.pop_front();
      ++delivered;
    }
  }
  changed_.notify_all();
  return delivered;
}

bool PushService::waitForDevice(int64_t userId, std::chrono::milliseconds timeout) const {
  const std::string account = std::to_string(userId);
  std::unique_lock lock(mutex_);
  // Returns at once if a device is bound already; otherwise handleRegister wakes it to look again.
  return changed_.wait_for(lock, timeout, [&] {
    for (const auto& [token, device] : devices_) {
      if (device.account == account) return true;
    }
    return false;
  });
}

}  // namespace qkl::devserver
