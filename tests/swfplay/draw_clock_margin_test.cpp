// No test of its own: it sets the clock margin for every test in this binary.
//
// The engine's tests compare pictures of frames drawn near their budget
// while other tests run beside them. The processor clock is a backstop for
// work whose price is missing; on a busy machine the same work takes more
// of the thread's processor time and would meet it at random, so these
// tests give it a wide margin. A runaway frame still stops, after six times
// its budget's time rather than 1.3; the backstop's own test sets the
// product's margin.

#include "swfplay/swf_frame_meter.h"

namespace {

const morva::swfplay::ScopedClockMargin kTestsClockMargin(6);

}  // namespace
