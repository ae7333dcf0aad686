/*
 * Makes chat streams by asking a separately loaded module for them. The module object is created
 * at the first connection and kept for later ones, while its entry is looked up each time.
 */
#include "app/LazyXmppStream.h"

#include "app/ProgramModule.h"
#include "foundation/Log.h"

namespace qkl {

XmppStreamFactory LazyXmppStream::factory(std::shared_ptr<ProgramModule> module) {
  // The extra level of pointer lets the lambda fill in the module although its captures are const,
  // and makes all copies of the factory share that one module.
  auto held = std::make_shared<std::shared_ptr<ProgramModule>>(std::move(module));
  return [held](XmppStream::Events events) -> std::unique_ptr<XmppStream> {
    std::shared_ptr<ProgramModule>& module = *held;
    if (!module) module = std::make_shared<ProgramModule>(ProgramModule::locate("qkl_xmpp_module.so"), kEntry);
    std::string reason;
    auto entry = reinterpret_cast<Entry>(module->entry(&reason));
    if (!entry) {
      QKL_LOG_ERROR("no XMPP library: {}", reason);
      return nullptr;
    }
    std::unique_ptr<XmppStream> stream(entry(&events));
    if (!stream) QKL_LOG_ERROR("no XMPP library: the module {} made no stream", module->path().string());
    return stream;
  };
}

}  // namespace qkl
