// Feeds arbitrary bytes to the movie reader and plays one frame: drawing,
// a mouse press over the middle, typing, keys, the display-list operations
// scripts use on the first sprite (duplicate, drag, swap, remove) and frame
// steps.

#include <sanitizer/lsan_interface.h>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>

#include "swfplay/swf_player.h"

namespace {

// Takes sounds without playing them, so MP3 decoding is exercised too.
class DiscardingAudio : public morva::AudioOutput {
 public:
  int Play(std::shared_ptr<const morva::PcmSound>, const morva::VoiceParams&) override { return 1; }
  void StopTag(int) override {}
  void StopAll() override {}
  bool IsTagPlaying(int) const override { return false; }
  // Far ahead, so streamed timelines drop frames to catch up.
  std::optional<uint32_t> TagPosition(int) const override { return 50000; }
};

}  // namespace

// The system's font library keeps what it sets up on first use for the rest
// of the process; setting it up here keeps that out of the leak checks of
// the first input that names a device font. Fontconfig also loses 288 bytes
// of its own while it parses its configuration files (inside
// FcInitLoadConfigAndFonts, freed by nothing it offers, FcConfigDestroy
// included), so leak checking stays off for this one-time set-up alone.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __lsan::ScopedDisabler fontconfig_parses_its_configuration;
  morva::swfplay::SwfDeviceFonts fonts;
  for (const char* face : {"_sans", "_serif", "_typewriter", "no such face"}) {
    auto& f = fonts.FindFace(face, false, false);
    fonts.GlyphOf(f, 'A');
    fonts.GlyphOf(f, 0x82A0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Limits well below the player's own: the code that enforces them is the
  // same, and a movie that reaches one stops sooner.
  morva::swfplay::SwfLimits limits;
  limits.max_inflated_bytes = 1u << 20;
  limits.max_bitmap_pixels = 1u << 18;
  limits.max_decoded_bytes = 4u << 20;
  limits.max_display_objects = 500;
  limits.max_actions_per_frame = 2000;
  limits.max_stack = 512;
  static DiscardingAudio audio;
  morva::swfplay::SwfPlayer player;
  player.SetLimits(limits);
  player.SetAudioOutput(&audio);
  if (!player.LoadMovie(std::span<const uint8_t>(data, size))) return 0;
  QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
  player.Render(image);
  player.SetMouse(32, 24, true);
  player.SetMouse(32, 24, false);
  // Typing, should the press have given a field the keyboard.
  player.EditTextInput("a\x82\xa0");
  player.EditTextKey(1);
  player.EditTextKey(8);
  player.EditTextKey(13);
  // Selecting: a drag, a word, Shift with the caret keys, the clipboard's
  // cut and paste, and what scripts set.
  player.SetMouse(40, 24, true);
  player.SetMouse(20, 24, true);
  player.SetMouse(20, 24, false, true);
  player.SelectWordAt(32, 24);
  player.EditTextKey(2, true);
  const std::string cut = player.EditTextCut();
  player.EditTextPaste(cut + "\r\nb\x82");
  player.SetEditTextSelection(1, 3);
  player.EditTextInput("c");
  player.EditTextSelectAll();
  player.EditTextSelectedText();
  player.KeyPress('a');
  player.KeyDown(65, 'a');
  player.KeyRelease(65);
  morva::swfplay::SwfClip* root = const_cast<morva::swfplay::SwfClip*>(player.root());
  morva::swfplay::SwfClip* first = nullptr;
  for (auto& [depth, inst] : root->display) {
    if (inst->clip) {
      first = inst->clip.get();
      break;
    }
  }
  // Scripts that these steps run may remove either clip, and the player
  // frees what they remove: each step takes only a clip still on the stage
  // (comparing addresses reads nothing freed).
  auto on_stage = [root](const morva::swfplay::SwfClip* clip) {
    for (auto& [depth, inst] : root->display) {
      if (clip != nullptr && inst->clip.get() == clip) return true;
    }
    return false;
  };
  if (first != nullptr) {
    morva::swfplay::SwfClip* copy = player.DuplicateClip(first, "copy", 0);
    if (on_stage(first)) player.StartDrag(first, true, QRectF(0, 0, 400, 300));
    if (on_stage(first)) player.SwapDepths(first, 1);
    player.SetMouse(10, 10, false);
    if (on_stage(copy)) player.RemoveClip(copy);
  }
  player.Tick();
  player.StopDrag();
  player.Tick();
  // Back to the first frame: what stays keeps its state.
  player.GotoFrame(0);
  player.Tick();
  player.Render(image);
  return 0;
}
