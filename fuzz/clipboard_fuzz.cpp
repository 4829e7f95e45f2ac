// Any bytes read back from the clipboard or a drag, under any of the
// program's formats, are pasted or refused without harm: a layer record, a
// motion row (range and action), and the keyframe records of every layer
// kind. The first byte picks which format the rest of the bytes stand under.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/layer.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/damaged_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const morva::ClipboardFormatEntry> table = morva::ClipboardFormatTable();
  const auto& format = table[data[0] % table.size()];
  const std::vector<uint8_t> payload(data + 1, data + size);

  morva::MemoryClipboard clipboard;
  morva::ScopedClipboard scope(&clipboard);
  morva::CMovie movie;
  morva::CTimeline* scene = movie.GetSceneCount() > 0 ? movie.GetScene(0) : movie.InsertScene();
  try {
    scene->InsertLayer(-1, -1, nullptr);  // an action layer
    scene->PasteLayer(payload);           // may add a layer of any kind
    clipboard.SetRecords({{morva::MakeClipboardFormatName(static_cast<uint32_t>(format.id)), payload}});
    morva::ClipboardMotionRow row;
    morva::ReadClipboardMotionRow(row);
    for (int i = 0; i < scene->GetLayerCount(); ++i) {
      morva::CLayer* layer = scene->GetLayer(i);
      if (layer->CanPasteFrame()) layer->PasteFrame(0);
    }
  } catch (const morva::DamagedError&) {
  }
  return 0;
}
