// The chat's XMPP library: streams over libstrophe, behind LazyXmppStream.

#include "app/LazyXmppStream.h"
#include "im/xmpp/StropheConnection.h"

extern "C" __attribute__((visibility("default"))) qkl::XmppStream* qkl_xmpp_stream_module(qkl::XmppStream::Events* events) {
  static_assert(std::is_same_v<decltype(&qkl_xmpp_stream_module), qkl::LazyXmppStream::Entry>);
  return qkl::makeStropheStream(std::move(*events)).release();
}
