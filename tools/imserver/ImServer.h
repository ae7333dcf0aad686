#ifndef QKL_TOOLS_IMSERVER_IMSERVER_H_
#define QKL_TOOLS_IMSERVER_IMSERVER_H_

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qkl::imserver {

// A local prosody for tests and the demo: its own configuration, pidfile and data folder in a
// folder of its own, one client port on 127.0.0.1 and the group component "groups.<domain>".
// Never a system service: the process is a child of the caller and stops with this object.
class ImServer {
 public:
  struct Room {
    std::string id;    // the room's local part ("class301")
    std::string name;  // its display name
    std::vector<std::string> members;
  };
  struct Options {
    std::string domain = "school.local";
    std::string password;            // every user's, "admin" included
    unsigned short port = 0;         // 0: a free one
    // When `port` is taken by another program: a free one instead of failing.
    bool freePortIfBusy = false;
    std::vector<std::string> users;  // registered besides "admin"
    std::vector<Room> rooms;         // created as admin once the server is up
    std::filesystem::path folder;    // none: a new temporary folder, removed at the end
  };

  // Writes the configuration, registers the users, starts prosody, waits for its port and
  // provisions the rooms. nullptr (and *error) when any step fails, and when another program
  // already listens on the port (another chat server there would take the clients).
  static std::unique_ptr<ImServer> start(Options options, std::string* error);
  ~ImServer();

  ImServer(const ImServer&) = delete;
  ImServer& operator=(const ImServer&) = delete;

  // Stops prosody (its data stays) and starts it again on the same port.
  void stop();
  bool restart(std::string* error);
  bool running() const { return pid_ > 0; }

  unsigned short port() const { return options_.port; }
  const std::string& domain() const { return options_.domain; }
  std::string groupDomain() const { return "groups." + options_.domain; }
  const std::string& password() const { return options_.password; }
  const std::filesystem::path& folder() const { return options_.folder; }

  bool registerUser(const std::string& user, std::string* error);
  // Creates a persistent, listed, members-only, non-anonymous room as admin with these members.
  bool createRoom(const Room& room, std::string* error);
  // Sends, as admin, a one-to-one command message to `user` (a test hook of the service's own).
  bool sendCommandAsAdmin(const std::string& user, const std::string& command, std::string* error);
  // The same against a server this process did not start (the server's port and password).
  static bool sendCommandTo(const Options& options, const std::string& user, const std::string& command, std::string* error);
  // Sends, as `from`, each of `texts` in order to the user `to` of a server this process did not
  // start (a test hook: a long history).
  static bool sendTextsTo(const Options& options, const std::string& from, const std::string& to,
                          const std::vector<std::string>& texts, std::string* error);
  // Sends, as `from`, a text to a user (or, with `group`, into a room it is a member of).
  bool sendTextAs(const std::string& from, const std::string& to, const std::string& text, bool group, std::string* error);

 private:
  explicit ImServer(Options options);
  bool writeConfig(std::string* error);
  bool launch(std::string* error);
  // Whether the administrator can sign in now.
  bool signInWorks();
  std::filesystem::path configPath() const { return options_.folder / "prosody.cfg.lua"; }

  Options options_;
  bool ownFolder_ = false;
  pid_t pid_ = -1;
};

}  // namespace qkl::imserver

#endif  // QKL_TOOLS_IMSERVER_IMSERVER_H_
