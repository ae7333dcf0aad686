#ifndef QKL_APP_LAZYXMPPSTREAM_H_
#define QKL_APP_LAZYXMPPSTREAM_H_

#include <memory>

#include "im/XmppStream.h"

namespace qkl {

class ProgramModule;

// The chat's XMPP streams with libstrophe in a module of its own, loaded when the chat first
// connects: a start never loads libstrophe nor the TLS and XML libraries it needs. When the
// module cannot be loaded the factory makes no stream (the chat then fails as against an
// unreachable server), with the loader's reason in the log; the next connection tries again.
// Thread rule: the factory is called on the main thread only (the chat connects there); it needs
// a running QCoreApplication.
class LazyXmppStream {
 public:
  // The module's one exported function (C linkage): a new stream reporting to `*events` (moved
  // from).
  using Entry = XmppStream* (*)(XmppStream::Events* events);
  static constexpr const char* kEntry = "qkl_xmpp_stream_module";

  // `module`: none, "qkl_xmpp_module.so" (see ProgramModule::locate()), located on first use.
  static XmppStreamFactory factory(std::shared_ptr<ProgramModule> module = nullptr);
};

}  // namespace qkl

#endif  // QKL_APP_LAZYXMPPSTREAM_H_
