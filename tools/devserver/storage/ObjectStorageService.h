#ifndef QKL_TOOLS_DEVSERVER_STORAGE_OBJECTSTORAGESERVICE_H_
#define QKL_TOOLS_DEVSERVER_STORAGE_OBJECTSTORAGESERVICE_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "devserver/http/LoopbackServer.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qkl::devserver {

// The development server's object storage: accepts signed PUTs of objects into its buckets,
// checks the signature, the key id and the date, keeps the objects in memory and serves them back
// by GET. The bucket comes from the host ("<bucket>.localhost:<port>") or, failing that, from the
// first path segment ("/<bucket>/<key>"). A test peer, never a production service.
//
// It can run an HTTP server of its own on 127.0.0.1 or be mounted on a given server.
// Faults for tests: failing the next puts with a status, and holding puts until released.
// Thread-safe: handlers run on the server's worker threads.
class ObjectStorageService {
 public:
  struct Options {
    std::string accessKeyId;
    std::string accessKeySecret;
    std::set<std::string> buckets;
    // Requests whose Date is further from the server's clock are refused.
    std::chrono::seconds maxClockSkew{900};
    size_t maxObjectSize = 20u << 20;
  };

  struct Object {
    std::string contentType;
    std::string body;
  };

  // One accepted or refused put, in arrival order.
  struct PutRecord {
    std::string bucket;
    std::string key;
    int status = 0;
  };

  // REQUIRES: the key pair is not empty.
  explicit ObjectStorageService(Options options);
  ~ObjectStorageService();

  ObjectStorageService(const ObjectStorageService&) = delete;
  ObjectStorageService& operator=(const ObjectStorageService&) = delete;

  // Registers "PUT /<path>", "GET /<path>" and "POST /_faults/puts?count=N[&status=S]" (the
  // failNextPuts of tests in other processes) on `server`, which must outlive them.
  void mount(httplib::Server& server);

  // Serves HTTP on 127.0.0.1 at `port` (0: any free port). Returns the port, or 0 when the
  // server could not start.
  int listen(int port = 0);
  // Stops the server of listen(); releases held puts first. Nothing when none runs.
  void stop();

  std::optional<Object> object(const std::string& bucket, const std::string& key) const;
  // Keys of the objects in `bucket`, sorted.
  std::vector<std::string> keys(const std::string& bucket) const;
  std::vector<PutRecord> puts() const;

  // The next `count` well-signed puts are answered with `status` and not stored.
  void failNextPuts(int count, int status = 500);
  // Stores an object as a well-signed put would (demo data at start); recorded in no put list.
  void putObject(const std::string& bucket, const std::string& key, std::string contentType, std::string body);
  // While holding, well-signed puts wait before they are stored, except the first `letThrough`
  // of them; heldCount() tells how many wait.
  void holdPuts(bool hold, size_t letThrough = 0);
  size_t heldCount() const;
  // Waits (up to `timeout`) until at least `count` puts are held; false on time-out.
  bool waitForHeld(size_t count, std::chrono::milliseconds timeout) const;
  // Waits (up to `timeout`) until at least `count` objects are stored in total.
  bool waitForObjects(size_t count, std::chrono::milliseconds timeout) const;

 private:
  // The bucket and key a request addresses, or none.
  std::optional<std::pair<std::string, std::string>> address(const httplib::Request& request) const;
  void handlePut(const httplib::Request& request, httplib::Response& response);
  void handleGet(const httplib::Request& request, httplib::Response& response) const;
  // Empty when the request is well signed, else the reason for refusing it.
  std::string checkSignature(const httplib::Request& request, const std::string& bucket, const std::string& key) const;

  const Options options_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::pair<std::string, std::string>, Object> objects_;  // guarded by mutex_
  std::vector<PutRecord> puts_;                                    // guarded by mutex_
  int failCount_ = 0;                                              // guarded by mutex_
  int failStatus_ = 500;                                           // guarded by mutex_
  bool holding_ = false;                                           // guarded by mutex_
  size_t letThrough_ = 0;                                          // guarded by mutex_
  size_t held_ = 0;                                                // guarded by mutex_

  LoopbackServer server_;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_STORAGE_OBJECTSTORAGESERVICE_H_
