#include "im/xmpp/StropheConnection.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strophe.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "foundation/Log.h"

namespace qkl {
namespace {

// Warnings and errors only; the message is cut short and stanza text never reaches it at these
// levels, but a long message is kept out of the log all the same.
void logHandler(void* userdata, xmpp_log_level_t level, const char* area, const char* message);

XmlNode toNode(xmpp_stanza_t* stanza) {
  XmlNode node;
  if (xmpp_stanza_is_text(stanza)) {
    const char* text = xmpp_stanza_get_text_ptr(stanza);
    node.text = text ? text : "";
    return node;
  }
  const char* name = xmpp_stanza_get_name(stanza);
  node.name = name ? name : "";
  const int count = xmpp_stanza_get_attribute_count(stanza);
  if (count > 0) {
    std::vector<const char*> attributes(static_cast<size_t>(count) * 2);
    const int filled = xmpp_stanza_get_attributes(stanza, attributes.data(), count * 2);
    for (int i = 0; i + 1 < filled; i += 2) {
      if (attributes[i] && attributes[i + 1]) node.attributes[attributes[i]] = attributes[i + 1];
    }
  }
  for (xmpp_stanza_t* child = xmpp_stanza_get_children(stanza); child; child = xmpp_stanza_get_next(child)) {
    node.children.push_back(toNode(child));
  }
  return node;
}

}  // namespace

// The memory of one libstrophe context, every block of which is listed, so that what the library
// still holds when the context is freed is freed with it. libstrophe drops some of its blocks
// without freeing them: the state of a SCRAM sign-in (the handler's own data) when the connection
// ends, or is released, between the request and the server's answer, as when the server goes away
// or a sign-in is given up half-way. A connection whose context is freed at its end leaks nothing.
class StropheContextMemory {
 public:
  StropheContextMemory() = default;
  StropheContextMemory(const StropheContextMemory&) = delete;
  StropheContextMemory& operator=(const StropheContextMemory&) = delete;
  ~StropheContextMemory() { freeAll(); }

  const xmpp_mem_t* hooks() const { return &hooks_; }
  // Frees every block still held. REQUIRES: the context is freed.
  void freeAll() {
    while (head_.next != &head_) {
      Block* block = head_.next;
      unlink(block);
      std::free(block);
    }
  }

 private:
  // Kept in front of each block; its size keeps the block aligned as malloc's are.
  struct alignas(std::max_align_t) Block {
    Block* prev;
    Block* next;
  };

  void link(Block* block) {
    block->prev = &head_;
    block->next = head_.next;
    head_.next->prev = block;
    head_.next = block;
  }
  static void unlink(Block* block) {
    block->prev->next = block->next;
    block->next->prev = block->prev;
  }

  static void* allocate(size_t size, void* userdata) {
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block) return nullptr;
    static_cast<StropheContextMemory*>(userdata)->link(block);
    return block + 1;
  }
  static void release(void* p, void*) {
    if (!p) return;
    Block* block = static_cast<Block*>(p) - 1;
    unlink(block);
    std::free(block);
  }
  static void* reallocate(void* p, size_t size, void* userdata) {
    if (!p) return allocate(size, userdata);
    Block* block = static_cast<Block*>(p) - 1;
    unlink(block);
    auto* moved = static_cast<Block*>(std::realloc(block, sizeof(Block) + size));
    if (!moved) {
      static_cast<StropheContextMemory*>(userdata)->link(block);
      return nullptr;
    }
    static_cast<StropheContextMemory*>(userdata)->link(moved);
    return moved + 1;
  }

  Block head_{&head_, &head_};
  const xmpp_mem_t hooks_{&StropheContextMemory::allocate, &StropheContextMemory::release, &StropheContextMemory::reallocate, this};
};

struct StropheConnection::Io {
  StropheConnection* owner = nullptr;
  xmpp_log_t log{logHandler, this};
  StropheContextMemory memory;  // of ctx: outlives it
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* conn = nullptr;
  int fd = -1;
  bool authFailed = false;  // the server refused the credentials
  bool requested = false;
  bool aborted = false;
  bool ended = false;  // the current connection has reported its end and waits to be released
  bool up = false;

  ~Io() {
    release();
    freeContext();
  }

  // A fresh context for each connection, so that its end frees whatever the library left.
  void renewContext() {
    freeContext();
    ctx = xmpp_ctx_new(memory.hooks(), &log);
    xmpp_ctx_set_verbosity(ctx, 0);
  }
  void freeContext() {
    if (ctx) xmpp_ctx_free(ctx);
    ctx = nullptr;
    memory.freeAll();
  }

  void release() {
    if (!conn) return;
    xmpp_conn_t* old = conn;
    conn = nullptr;  // no event of a connection being released reaches the owner
    xmpp_conn_release(old);
    fd = -1;
    up = false;
  }

  static int onStanza(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
    auto* io = static_cast<Io*>(userdata);
    if (conn != io->conn) return 1;
    if (io->owner->events_.stanza) io->owner->events_.stanza(toNode(stanza));
    return 1;
  }

  static void onConnection(xmpp_conn_t* conn, xmpp_conn_event_t event, int error, xmpp_stream_error_t* streamError,
                           void* userdata) {
    auto* io = static_cast<Io*>(userdata);
    if (conn != io->conn) return;
    if (event == XMPP_CONN_CONNECT) {
      io->up = true;
      const char* bound = xmpp_conn_get_bound_jid(conn);
      if (io->owner->events_.connected) io->owner->events_.connected(bound ? bound : "");
      return;
    }
    if (event == XMPP_CONN_RAW_CONNECT) return;
    EndReason reason = EndReason::kNetwork;
    if (io->requested) {
      reason = EndReason::kRequested;
    } else if (streamError && streamError->type == XMPP_SE_CONFLICT) {
      reason = EndReason::kConflict;
    } else if (io->authFailed || (streamError && streamError->type == XMPP_SE_NOT_AUTHORIZED)) {
      reason = EndReason::kAuthFailed;
    }
    if (error) QKL_LOG_INFO("chat connection ended with socket error {}", error);
    io->up = false;
    io->ended = true;
    if (io->owner->events_.disconnected) io->owner->events_.disconnected(reason);
  }
};

namespace {

// Whether a line of libstrophe's log says that the server refused the credentials: it answered a
// SASL mechanism with a failure. A server that offers no mechanism the library can use ("Cannot
// authenticate with known methods", as one does while it is still starting) refused nothing: its
// connection ends as a lost one does, and is tried again.
bool refusal(xmpp_log_level_t level, const char* area, const char* message) {
  if (level != XMPP_LEVEL_DEBUG || !area || !message || std::strcmp(area, "xmpp") != 0) return false;
  const std::string_view text(message);
  return text.starts_with("SASL ") && text.ends_with(" auth failed");
}

void logHandler(void* userdata, xmpp_log_level_t level, const char* area, const char* message) {
  auto* io = static_cast<StropheConnection::Io*>(userdata);
  if (refusal(level, area, message)) io->authFailed = true;
  if (level < XMPP_LEVEL_WARN) return;  // below warnings: the authentication exchange and stanzas
  const std::string where = area ? area : "";
  std::string text = message ? message : "";
  if (text.size() > 160) text.resize(160);
  if (level == XMPP_LEVEL_ERROR) {
    QKL_LOG_ERROR("libstrophe {}: {}", where, text);
  } else {
    QKL_LOG_WARNING("libstrophe {}: {}", where, text);
  }
}

std::once_flag libraryOnce;
// The connection state of the I/O thread running now (libstrophe's socket callback takes no
// context of its own).
thread_local StropheConnection::Io* tCurrentIo = nullptr;

}  // namespace

StropheConnection::StropheConnection(Events events) : events_(std::move(events)) {
  std::call_once(libraryOnce, [] { xmpp_initialize(); });
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  io_ = std::make_unique<Io>();
  io_->owner = this;
  thread_ = std::thread([this] { run(); });
}

StropheConnection::~StropheConnection() {
  stopping_ = true;
  const uint64_t one = 1;
  if (write(wakeFd_, &one, sizeof one) < 0) {
    // The thread still notices the flag at its next timer tick.
  }
  thread_.join();
  io_.reset();
  close(wakeFd_);
}

void StropheConnection::post(std::function<void(Io&)> command) {
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    wasEmpty = commands_.empty();
    commands_.push_back(std::move(command));
  }
  // A queue that held commands already has its wake-up on the way: the thread takes them all.
  if (!wasEmpty) return;
  const uint64_t one = 1;
  if (write(wakeFd_, &one, sizeof one) < 0) QKL_LOG_WARNING("cannot wake the chat connection's thread");
}

void StropheConnection::connect(Settings settings) {
  post([settings = std::move(settings)](Io& io) {
    io.release();
    io.renewContext();
    io.authFailed = false;
    io.requested = false;
    io.aborted = false;
    io.ended = false;
    io.conn = xmpp_conn_new(io.ctx);
    long flags = XMPP_CONN_FLAG_DISABLE_SM;
    flags |= settings.requireTls ? XMPP_CONN_FLAG_MANDATORY_TLS : XMPP_CONN_FLAG_DISABLE_TLS;
    xmpp_conn_set_flags(io.conn, flags);
    xmpp_conn_set_jid(io.conn, settings.jid.c_str());
    xmpp_conn_set_pass(io.conn, settings.password.c_str());
    xmpp_conn_set_sockopt_callback(io.conn, [](xmpp_conn_t* conn, void* sock) -> int {
      // The socket the connection polls: kept so the thread polls it beside its wake-up.
      if (tCurrentIo) tCurrentIo->fd = *static_cast<int*>(sock);
      return xmpp_sockopt_cb_keepalive(conn, sock);
    });
    xmpp_handler_add(io.conn, &Io::onStanza, nullptr, nullptr, nullptr, &io);
    const int result = xmpp_connect_client(io.conn, settings.host.c_str(), settings.port, &Io::onConnection, &io);
    if (result != XMPP_EOK) {
      io.ended = true;
      if (io.owner->events_.disconnected) io.owner->events_.disconnected(EndReason::kNetwork);
    }
  });
}

void StropheConnection::disconnect() {
  post([](Io& io) {
    if (!io.conn || io.ended) return;
    io.requested = true;
    xmpp_disconnect(io.conn);
  });
}

void StropheConnection::abort() {
  post([](Io& io) {
    if (!io.conn || io.ended) return;
    io.aborted = true;
    if (io.fd >= 0) shutdown(io.fd, SHUT_RDWR);
    xmpp_disconnect(io.conn);
  });
}

void StropheConnection::send(XmlNode stanza) {
  post([stanza = std::move(stanza)](Io& io) {
    if (!io.conn || !io.up) return;
    // Written as text in one pass and queued as it stands, instead of built into libstrophe's
    // tree first and written from there.
    const std::string text = stanza.toXml();
    xmpp_send_raw(io.conn, text.data(), text.size());
  });
}

void StropheConnection::run() {
  Io& io = *io_;
  tCurrentIo = &io;
  // A write to a connection the peer or a stall check closed must fail with EPIPE, not end the
  // process: libstrophe writes without MSG_NOSIGNAL.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!stopping_) {
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {io.fd, POLLIN, 0}};
    nfds_t count = 1;
    if (io.conn && !io.ended && io.fd >= 0) {
      if (xmpp_conn_is_connecting(io.conn) || xmpp_conn_send_queue_len(io.conn) > 0) fds[1].events |= POLLOUT;
      count = 2;
    }
    // libstrophe's own timers (connect and handshake time-outs) need a tick now and then.
    poll(fds, count, io.conn ? 50 : 1000);
    if (fds[0].revents & POLLIN) {
      uint64_t value = 0;
      if (read(wakeFd_, &value, sizeof value) < 0) {
        // Nothing was pending; the commands are drained below either way.
      }
    }
    std::deque<std::function<void(Io&)>> commands;
    {
      std::lock_guard lock(mutex_);
      commands.swap(commands_);
    }
    for (auto& command : commands) command(io);
    if (io.conn) xmpp_run_once(io.ctx, 0);
    if (io.conn && io.ended) {
      io.release();
      io.freeContext();
    }
  }
}

std::unique_ptr<XmppStream> makeStropheStream(XmppStream::Events events) {
  return std::make_unique<StropheConnection>(std::move(events));
}

}  // namespace qkl
