/*
 * Covers the message ids, their name lookup, delivery through the shared MessageCore and the
 * packing of points. A Recorder acts as receiver: a scoped registration gives it a handle, and the
 * core reaches it by that handle or as the main frame.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace morva {
namespace {

struct Recorder : IMessageTarget {
  std::vector<uint32_t> seen;
  LRESULT answer = 1;
  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override {
    seen.push_back(msg);
    // The sender passes the address of two int32_t in w, so that array must stay alive until this
    // returns.
    if (msg == UWM_GET_MOVIE_SIZE) {
      auto* size = reinterpret_cast<int32_t*>(w);
      size[0] = 550;
      size[1] = 400;
    }
    return answer;
  }
};

TEST(Messages, IdsAndNamesFollowTheTable) {
  EXPECT_EQ(UWM_CANVAS_MOUSE, 0x8001u);
  EXPECT_EQ(UWM_TIMELINE_CHANGED, 0x800Bu);
  EXPECT_EQ(UWM_NEW_DOCUMENT, 0x8033u);
  EXPECT_EQ(UWM_HEADER_TRACK_QUERY, 0x8039u);
  EXPECT_EQ(UwmName(UWM_GET_MOVIE_SIZE), "UWM_GET_MOVIE_SIZE");
  // The ids next to both ends of the table, 0x8000 and 0x803A, have no name.
  EXPECT_EQ(UwmName(0x8000), "");
  EXPECT_EQ(UwmName(0x803A), "");
}

TEST(Messages, DeliveredSynchronouslyAndGoneTargetsAnswerZero) {
  auto& core = MessageCore::Instance();
  Recorder frame;
  MsgHandle h;
  {
    ScopedMessageTarget reg(&frame);
    h = reg.handle();
    core.SetMainFrame(h);
    int32_t size[2] = {0, 0};
    // The receiver has filled the caller's local before Send returns.
    EXPECT_EQ(core.SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(size)), 1);
    EXPECT_EQ(size[0], 550);
    EXPECT_EQ(size[1], 400);
    EXPECT_EQ(frame.seen, std::vector<uint32_t>{UWM_GET_MOVIE_SIZE});
  }
  EXPECT_FALSE(core.IsAlive(h));
  EXPECT_EQ(core.main_frame(), 0u);
  EXPECT_EQ(core.Send(h, UWM_TIMELINE_CHANGED), 0);
  EXPECT_EQ(core.SendToActiveView(UWM_TIMELINE_CHANGED), 0);
  // A later receiver never inherits an old handle.
  Recorder other;
  ScopedMessageTarget reg2(&other);
  EXPECT_NE(reg2.handle(), h);
}

TEST(Messages, PointParamsAreSigned16Bit) {
  // Each half must be sign-extended on the way out, or -5 would read back as 65531.
  const LPARAM l = MakePointParam(-5, 300);
  EXPECT_EQ(PointParamX(l), -5);
  EXPECT_EQ(PointParamY(l), 300);
}

}  // namespace
}  // namespace morva
