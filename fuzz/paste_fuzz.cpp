// Pasted and dropped records applied to a real document (every character
// kind, tweens, a guide, two scenes), as the timeline and the stage apply
// them: a layer, a keyframe of the layer's kind, a motion guide (its keys
// snap to it), a motion row with its action, a dropped shape, a dropped
// action record. Afterwards the document is drawn, saved, read back and
// published, and the engine must accept the movie.
//
// Input: a run of commands, each [kind][layer][length lo][length hi][bytes].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/document_chain.h"
#include "model/action_rec_list.h"
#include "model/character_library.h"
#include "model/document_file.h"
#include "model/drag_records.h"
#include "model/layer.h"
#include "model/motion_guide.h"
#include "model/movie.h"
#include "model/shape_drag_record.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/damaged_error.h"
#include "tools/mrvtool/sample_movie.h"

namespace {

using morva::CLayer;
using morva::CTimeline;

constexpr int kMaxCommands = 8;
constexpr int kFramesDrawn = 16;

const std::vector<uint8_t>& RealDocument() {
  static const std::vector<uint8_t> bytes = [] {
    morva::CMovie movie;
    morva::sample::FillPublish(movie);
    return morva::WriteDocumentBytes(movie);
  }();
  return bytes;
}

void PutRecord(morva::MemoryClipboard& clipboard, uint32_t format, std::span<const uint8_t> bytes) {
  clipboard.SetRecords({{morva::MakeClipboardFormatName(format), std::vector<uint8_t>(bytes.begin(), bytes.end())}});
}

void Apply(morva::CMovie& movie, morva::MemoryClipboard& clipboard, uint8_t kind, uint8_t which,
           std::span<const uint8_t> bytes) {
  CTimeline& t = *movie.GetScene(which % movie.GetSceneCount());
  CLayer* layer = t.GetLayerCount() > 0 ? t.GetLayer(which % t.GetLayerCount()) : nullptr;
  switch (kind % 7) {
    case 0: t.PasteLayer(bytes); break;
    case 1:
      if (layer == nullptr) break;
      PutRecord(clipboard, morva::kCfMovieFrameXform, bytes);
      if (layer->CanPasteFrame()) layer->PasteFrame(which % 24);
      // Sound and action keys read their own formats.
      PutRecord(clipboard, morva::kCfMovieFrameActionRecord, bytes);
      if (layer->CanPasteFrame()) layer->PasteFrame(which % 24);
      PutRecord(clipboard, morva::kCfMovieFrameSndInfo, bytes);
      if (layer->CanPasteFrame()) layer->PasteFrame(which % 24);
      break;
    case 2: {
      // As the timeline pastes a guide: on a layer without one, then the
      // layer's keys snap to it.
      if (layer == nullptr) break;
      morva::CMotionGuide guide;
      if (!morva::ReadMotionGuideRecord(bytes, guide)) break;
      if (layer->HasGuide()) layer->SetGuide(0);
      layer->SetGuide(1);
      if (!layer->HasGuide()) break;
      layer->GetGuide().CopyFrom(guide);
      layer->SnapKeysToGuide();
      // A key added afterwards snaps too.
      layer->InsertKeyFrame(which % 24);
      break;
    }
    case 3: {
      // A motion row: a 12-byte range, then the action record of a pose.
      if (bytes.size() < 12) break;
      morva::ClipboardRecord range{morva::MakeClipboardFormatName(morva::kCfMovieMotionLayer),
                                   std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12)};
      const uint32_t formats[] = {morva::kCfPose, morva::kCfMotion, morva::kCfLayered};
      morva::ClipboardRecord action{morva::MakeClipboardFormatName(formats[which % 3]),
                                    std::vector<uint8_t>(bytes.begin() + 12, bytes.end())};
      clipboard.SetRecords({range, action});
      morva::ClipboardMotionRow row;
      if (morva::ReadClipboardMotionRow(row) && row.action) {
        t.InsertMotionRow(*row.action, row.start, row.end, row.offset);
      }
      break;
    }
    case 4: {
      std::unique_ptr<morva::CShapeCharacter> shape = morva::ShapeFromDragRecord(bytes);
      if (!shape) break;
      shape->SetName("dropped");
      const int32_t id = movie.character_library().Add(std::move(shape), -1);
      t.InsertLayer(id, -1, nullptr);
      break;
    }
    case 5: {
      const std::optional<morva::ActionRecord> record = morva::ReadActionRecordBlock(bytes);
      if (!record || layer == nullptr || layer->GetKind() != morva::kActionLayerKind) break;
      if (morva::CActionRecList* actions = layer->GetKeyActions(0)) actions->InsertAt(0, *record);
      break;
    }
    default:
      for (uint32_t format : {morva::kCfMovieMainLayer, morva::kCfMovieGuidLayer, morva::kCfMovieMotionLayer}) {
        if (const auto drop = morva::ReadTimelineLayerDrop(format, bytes)) {
          if (drop->layer >= 0 && drop->layer < t.GetLayerCount()) t.SetCurrentLayer(drop->layer);
        }
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<morva::CMovie> movie = morva::ReadDocumentBytes(RealDocument());
  morva::MemoryClipboard clipboard;
  morva::ScopedClipboard scope(&clipboard);
  size_t at = 0;
  for (int n = 0; n < kMaxCommands && at + 4 <= size; ++n) {
    const uint8_t kind = data[at];
    const uint8_t which = data[at + 1];
    const size_t length = std::min<size_t>(data[at + 2] | (size_t{data[at + 3]} << 8), size - at - 4);
    const std::span<const uint8_t> bytes(data + at + 4, length);
    at += 4 + length;
    try {
      Apply(*movie, clipboard, kind, which, bytes);
    } catch (const morva::DamagedError&) {
    }
  }

  morva::Dib dib(64, 48);
  const std::vector<CTimeline*> scenes = morva::fuzz::Scenes(*movie);
  for (CTimeline* t : scenes) morva::fuzz::DrawFrames(*t, dib, kFramesDrawn, false, 250);
  // What was pasted is saved and read back like any document.
  const std::vector<uint8_t> saved = morva::WriteDocumentBytes(*movie);
  if (!morva::ReadDocumentBytes(saved)) std::abort();
  morva::fuzz::PlayPublished(morva::fuzz::PublishOrEmpty(*movie, scenes), 0, movie.get());
  return 0;
}
