/*
 * Runs a private prosody as a child process and drives it through short client sessions. Starting
 * goes in a fixed order: settle the port and password, write the configuration, register the
 * accounts, launch, and only then create the rooms, which needs a signed-in admin. The settled
 * options are what every later step signs in with. The child's pid is the other shared state: it
 * is above 0 only while a child is held that has not been reaped. The sending calls each open a
 * session of their own and end it with a ping, so that the session outlasts the handling of what
 * was sent.
 */
#include "ImServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "ImPeer.h"
#include "im/ImStanzas.h"

namespace qkl::imserver {
namespace {

// Binds to port 0, which makes the kernel choose a port, and reads the choice back. The port is
// free again once the socket closes, so another program may still take it before prosody does.
unsigned short freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Probes by connecting: true only when something accepts connections on that loopback port.
bool portOpen(unsigned short port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return open;
}

// Runs a program to its end, its output into `log`; true when it exits with 0.
bool run(const std::vector<std::string>& arguments, const std::filesystem::path& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened for appending, so the output of successive runs gathers in one log.
    FILE* out = std::fopen(log.c_str(), "a");
    if (out) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when the program could not be executed. _exit skips the exit handlers and stdio
    // buffers copied from the parent, and the non-zero status makes the run count as failed.
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  // An end by a signal counts as a failure as well.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A Lua string literal.
std::string lua(const std::string& text) {
  // Quotes and backslashes get a backslash in front: a"b becomes "a\"b".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Always returns false, so a caller can report and leave in one statement; a null `error` is
// allowed.
bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

}  // namespace

ImServer::ImServer(Options options) : options_(std::move(options)) {}

std::unique_ptr<ImServer> ImServer::start(Options options, std::string* error) {
  if (options.password.empty()) options.password = "imtest-" + std::to_string(std::random_device{}());
  // Port 0 always becomes a free one. A busy port, say 5222, is replaced only with
  // `freePortIfBusy`; otherwise it is kept and the check below refuses it.
  if (options.port == 0 || (options.freePortIfBusy && portOpen(options.port))) options.port = freePort();
  if (portOpen(options.port)) {
    fail(error, "port " + std::to_string(options.port) + " on 127.0.0.1 is already in use by another program");
    return nullptr;
  }
  // From here on an early return destroys the object, which stops a running child and removes a
  // temporary folder.
  std::unique_ptr<ImServer> server(new ImServer(std::move(options)));
  if (server->options_.folder.empty()) {
    char pattern[] = "/tmp/qkl-prosody-XXXXXX";
    if (!mkdtemp(pattern)) {
      fail(error, "cannot make a folder for prosody");
      return nullptr;
    }
    server->options_.folder = pattern;
    // Set only for the folder made here, so that a folder given by the caller outlives the server.
    server->ownFolder_ = true;
  }
  std::filesystem::create_directories(server->options_.folder / "data");
  std::filesystem::create_directories(server->options_.folder / "certs");
  if (!server->writeConfig(error)) return nullptr;
  if (!server->registerUser("admin", error)) return nullptr;
  for (const auto& user : server->options_.users) {
    if (!server->registerUser(user, error)) return nullptr;
  }
  if (!server->launch(error)) return nullptr;
  for (const auto& room : server->options_.rooms) {
    if (!server->createRoom(room, error)) return nullptr;
  }
  return server;
}

// The child must end before its folder goes, since it writes there. The error_code overload keeps
// a failed removal from throwing out of the destructor.
ImServer::~ImServer() {
  stop();
  if (ownFolder_) {
    std::error_code ignored;
    std::filesystem::remove_all(options_.folder, ignored);
  }
}

// Prosody reads this file as Lua, so paths and domains go through lua() while the port is a bare
// number. The order matters: settings after a VirtualHost or Component line apply to that host
// alone, so the global ones come first and the room settings last.
bool ImServer::writeConfig(std::string* error) {
  const auto folder = options_.folder.string();
  std::ofstream out(configPath());
  out << "pidfile = " << lua(folder + "/prosody.pid") << "\n"
      << "data_path = " << lua(folder + "/data") << "\n"
      << "certificates = " << lua(folder + "/certs") << "\n"
      << "run_as_root = true\n"
      << "c2s_ports = { " << options_.port << " }\n"
      << "c2s_interfaces = { \"127.0.0.1\" }\n"
      << "s2s_ports = { }\n"
      << "interfaces = { \"127.0.0.1\" }\n"
      << "admins = { " << lua("admin@" + options_.domain) << " }\n"
      << "authentication = \"internal_hashed\"\n"
      << "c2s_require_encryption = false\n"
      << "storage = \"internal\"\n"
      << "log = { { levels = { min = \"warn\" }, to = \"file\", filename = " << lua(folder + "/prosody.log") << " } }\n"
      << "modules_enabled = { \"roster\", \"saslauth\", \"disco\", \"ping\", \"smacks\", \"mam\", \"offline\", \"posix\" }\n"
      << "modules_disabled = { \"s2s\", \"limits\", \"tls\", \"http\" }\n"
      << "default_archive_policy = true\n"
      << "archive_expires_after = \"never\"\n"
      << "c2s_stanza_size_limit = 262144\n"
      << "VirtualHost " << lua(options_.domain) << "\n"
      << "Component " << lua(groupDomain()) << " \"muc\"\n"
      << "  modules_enabled = { \"muc_mam\" }\n"
      << "  restrict_room_creation = true\n"
      << "  muc_log_by_default = true\n"
      << "  muc_room_default_history_length = 0\n";
  // Closed before the check, so that a write failing only at the final flush is noticed too.
  out.close();
  if (!out) return fail(error, "cannot write the prosody configuration");
  return true;
}

bool ImServer::registerUser(const std::string& user, std::string* error) {
  if (!run({"prosodyctl", "--config", configPath().string(), "register", user, options_.domain, options_.password},
           options_.folder / "prosodyctl.log")) {
    return fail(error, "prosodyctl register " + user + " failed (see " + (options_.folder / "prosodyctl.log").string() + ")");
  }
  return true;
}

bool ImServer::launch(std::string* error) {
  // An open port before the start is another program's: its answers would be taken for ours.
  if (portOpen(options_.port)) {
    return fail(error, "port " + std::to_string(options_.port) + " on 127.0.0.1 is already in use by another program");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string log = (options_.folder / "prosody.out").string();
    FILE* out = std::fopen(log.c_str(), "a");
    if (out) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    // A test or benchmark that dies without stopping its server takes the server along.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Here -F keeps prosody in the foreground, so the forked pid is the server itself, which
    // stop() signals and waits for.
    const std::string config = configPath().string();
    execlp("prosody", "prosody", "--config", config.c_str(), "-F", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return fail(error, "cannot start prosody");
  // Stored before the wait, so that stop() and the destructor can end a server that never gets
  // ready.
  pid_ = pid;
  // The deadline is checked between rounds only; a sign-in attempt may take up to five seconds and
  // run past it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // The port opens before the virtual host is ready: until then a sign-in finds no mechanism
    // it can use, which a client takes for a refused password. Ready is when one succeeds.
    if (portOpen(options_.port) && signInWorks()) return true;
    int status = 0;
    // WNOHANG returns 0 while the child still runs. Once it is reaped the pid may be reused by the
    // system, so `pid_` is cleared and stop() cannot signal a stranger.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return fail(error, "prosody ended at start (see " + (options_.folder / "prosody.out").string() + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop();
  return fail(error, "prosody did not open its port");
}

bool ImServer::signInWorks() {
  ImPeer admin;
  const bool signedIn = admin.connect("127.0.0.1", options_.port, "admin@" + options_.domain + "/ready", options_.password,
                                      std::chrono::seconds(5));
  if (signedIn) admin.disconnect();
  return signedIn;
}

// Asks with SIGTERM and polls 100 times, 50 ms apart, so prosody gets about five seconds to finish
// before SIGKILL. Either way the child is reaped and `pid_` reset; without a child this does
// nothing.
void ImServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Port, password and folder stay the same, so the accounts and persistent rooms are found again;
// nothing is provisioned anew.
bool ImServer::restart(std::string* error) {
  stop();
  return launch(error);
}

bool ImServer::createRoom(const Room& room, std::string* error) {
  ImPeer admin;
  if (!admin.connect("127.0.0.1", options_.port, "admin@" + options_.domain + "/setup", options_.password)) {
    return fail(error, "admin cannot sign in");
  }
  const std::string jid = room.id + "@" + groupDomain();
  // Joining a room that does not exist creates it with the joiner as owner, and only an owner may
  // send the configuration below. The server restricts creation, hence the admin session.
  admin.send(stanzas::joinRoom(jid + "/admin"));
  XmlNode configure("iq", {{"type", "set"}, {"to", jid}});
  // `form` refers to the node inside `configure`, so the fields added through it become part of
  // the stanza sent.
  XmlNode& form = configure.add(XmlNode("query", {{"xmlns", stanzas::kMucOwnerNs}})).add(XmlNode("x", {{"xmlns", stanzas::kDataNs}, {"type", "submit"}}));
  auto field = [&form](const std::string& var, const std::string& value) { form.add(XmlNode("field", {{"var", var}})).addText("value", value); };
  field("FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig");
  field("muc#roomconfig_roomname", room.name);
  field("muc#roomconfig_persistentroom", "1");
  field("muc#roomconfig_publicroom", "1");
  field("muc#roomconfig_membersonly", "1");
  field("muc#roomconfig_whois", "anyone");
  field("muc#roomconfig_enablearchiving", "1");
  auto reply = admin.iq(configure);
  // No answer in time and an error answer are both failures.
  if (!reply || reply->attr("type") != "result") return fail(error, "cannot configure room " + room.id);
  for (const auto& member : room.members) {
    // The room is members-only, so each member needs this affiliation to enter. A failure stops
    // here, with the room and the members added so far left in place.
    auto added = admin.iq(stanzas::affiliationSet(jid, member + "@" + options_.domain, "member"));
    if (!added || added->attr("type") != "result") return fail(error, "cannot add " + member + " to " + room.id);
  }
  admin.send(XmlNode("presence", {{"to", jid + "/admin"}, {"type", "unavailable"}}));
  admin.disconnect();
  return true;
}

bool ImServer::sendCommandAsAdmin(const std::string& user, const std::string& command, std::string* error) {
  return sendCommandTo(options_, user, command, error);
}

// Of the options only the port, domain and password are used.
bool ImServer::sendCommandTo(const Options& options, const std::string& user, const std::string& command, std::string* error) {
  ImPeer admin;
  if (!admin.connect("127.0.0.1", options.port, "admin@" + options.domain + "/hook", options.password)) {
    return fail(error, "admin cannot sign in");
  }
  XmlNode message("message", {{"type", "chat"}, {"to", user + "@" + options.domain}, {"id", "cmd-" + std::to_string(std::random_device{}())}});
  message.addText("command", command).attributes["xmlns"] = stanzas::kCommandNs;
  // The message has no body, so the hint asks the server to store it all the same.
  message.add(XmlNode("store", {{"xmlns", stanzas::kHintsNs}}));
  admin.send(std::move(message));
  admin.iq(stanzas::ping(options.domain));  // answered once the message has been routed
  admin.disconnect();
  return true;
}

bool ImServer::sendTextsTo(const Options& options, const std::string& from, const std::string& to,
                           const std::vector<std::string>& texts, std::string* error) {
  ImPeer peer;
  if (!peer.connect("127.0.0.1", options.port, from + "@" + options.domain + "/hook", options.password)) {
    return fail(error, from + " cannot sign in");
  }
  // One random number for the batch plus the index gives ids such as "t-81-0" and "t-81-1",
  // distinct within the batch and unlikely to repeat between calls.
  const std::string batch = std::to_string(std::random_device{}());
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string id = "t-" + batch + "-" + std::to_string(i);
    XmlNode message("message", {{"type", "chat"}, {"to", to + "@" + options.domain}, {"id", id}});
    message.addText("body", texts[i]);
    message.add(XmlNode("origin-id", {{"xmlns", stanzas::kStanzaIdNs}, {"id", id}}));
    peer.send(std::move(message));
  }
  peer.iq(stanzas::ping(options.domain));  // answered once every text has been routed
  peer.disconnect();
  return true;
}

bool ImServer::sendTextAs(const std::string& from, const std::string& to, const std::string& text, bool group, std::string* error) {
  ImPeer peer;
  if (!peer.connect("127.0.0.1", options_.port, from + "@" + options_.domain + "/hook", options_.password)) {
    return fail(error, from + " cannot sign in");
  }
  const std::string id = "t-" + std::to_string(std::random_device{}());
  std::string target = to + "@" + (group ? groupDomain() : options_.domain);
  if (group) {
    // A room takes texts only from its occupants, so the sender joins first, with its user name as
    // nickname.
    peer.send(stanzas::joinRoom(target + "/" + from));
  }
  XmlNode message("message", {{"type", group ? "groupchat" : "chat"}, {"to", target}, {"id", id}});
  message.addText("body", text);
  message.add(XmlNode("origin-id", {{"xmlns", stanzas::kStanzaIdNs}, {"id", id}}));
  peer.send(std::move(message));
  // Holds the session open until the server answers a stanza sent after the text, or the wait
  // times out; the answer is not checked, so true means sent, not delivered.
  peer.iq(stanzas::ping(options_.domain));
  peer.disconnect();
  return true;
}

}  // namespace qkl::imserver
