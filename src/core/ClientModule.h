#ifndef QKL_CORE_CLIENTMODULE_H_
#define QKL_CORE_CLIENTMODULE_H_

class ClientCore;

// One feature of the client core as the core builds and runs it. The core lists its modules
// (ClientCore::Environment::modules) instead of holding a member per feature manager: each
// module makes its own managers from the core's shared objects, and joins the session's steps.
// Every call is made in the order the modules are listed, on the main thread.
class ClientModule {
 public:
  virtual ~ClientModule() = default;

  // Registers what must be known before anything is restored (the module's archived task kinds:
  // the task queue drops a stored chain whose kind it does not know). Called before the core
  // makes its stores' users, the task queue among them.
  virtual void registerKinds() {}
  // Makes the module's managers. The core's shared objects (stores, session, object storage,
  // task queue, statistics) are built; the module may keep references to them: the core outlives
  // its modules.
  virtual void build(ClientCore& core) = 0;

  // The signed-in user's data has loaded (sign-in, a launch with a stored session).
  virtual void userDataLoaded() {}
  // The user's data has been cleared (sign-out).
  virtual void userDataCleaned() {}
  // Another role of the account is now the signed-in user.
  virtual void roleSwitched() {}
};

#endif  // QKL_CORE_CLIENTMODULE_H_
