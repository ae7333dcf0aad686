#ifndef QKL_FOUNDATION_PENDINGREGISTRATIONS_H_
#define QKL_FOUNDATION_PENDINGREGISTRATIONS_H_

namespace qkl {

// Registrations of classes by name (the archive and struct registries) that wait for the first
// lookup of a class, instead of running while the program loads: the generated protocol files
// register hundreds of classes, and a start that looks none up before its first frame does not
// register them until then.

// Queues `registrar`, a function that registers classes; it runs once, with every other queued
// one, before the next lookup in either registry. Returns true, so that it can initialise a
// static. Thread-safe.
bool registerAtFirstLookup(void (*registrar)());

// Runs the queued registrars, in the order they were queued. Every registry lookup calls it
// first, so a class queued before a lookup is known to it; a lookup on another thread waits until
// the queued registrars have run. The queued classes' names are not registered by hand as well
// (the registrars would replace those when they run). Thread-safe.
void runPendingRegistrations();

}  // namespace qkl

#endif  // QKL_FOUNDATION_PENDINGREGISTRATIONS_H_
