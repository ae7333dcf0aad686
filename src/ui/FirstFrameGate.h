#ifndef QKL_UI_FIRSTFRAMEGATE_H_
#define QKL_UI_FIRSTFRAMEGATE_H_

#include <functional>

namespace qkl {

// Work a screen starts that its first frame does not show (a request to the server, a store
// read for a later turn) waits until the program's window has painted its first frame, so that
// the frame comes sooner. The program installs the gate at start; with no gate installed (tests,
// tools, a screen made after the gate was lifted) the work runs at once.
// Main thread only.
void afterFirstFrame(std::function<void()> step);

// `gate` receives every step afterFirstFrame() is given from now on (it runs them once the first
// frame has painted, or at once after that); nullptr lifts the gate.
void setFirstFrameGate(std::function<void(std::function<void()>)> gate);

}  // namespace qkl

#endif  // QKL_UI_FIRSTFRAMEGATE_H_
