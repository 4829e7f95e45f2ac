#include "platform/clipboard_formats.h"

#include <chrono>
#include <cstdio>

namespace morva {
namespace {

// The stored spellings, double underscores and all: other running copies of
// the program and the payload readers go by these exact names.
constexpr ClipboardFormatEntry kFormats[] = {
    {kCfPose, "CLIPBOARD_FORMAT_FOR_POSE"},
    {kCfMotion, "CLIPBOARD_FORMAT_FOR_MOTION"},
    {kCfLayered, "CLIPBOARD_FORMAT_FOR_LAYERED"},
    {kCfMotionLayer, "CLIPBOARD_FORMAT_FOR_MOTIONLAYER"},
    {kCfActions, "CLIPBOARD_FORMAT_FOR_ACTIONS"},
    {kCfCharactors, "CLIPBOARD_FORMAT_FOR_CHARACTORS"},
    {kCfMovieMainLayer, "CLIPBOARD_FORMAT_FOR_MOVIE_MAINLAYER"},
    {kCfMovieGuidLayer, "CLIPBOARD_FORMAT_FOR_MOVIE_GUIDLAYER"},
    {kCfMovieMotionLayer, "CLIPBOARD_FORMAT_FOR_MOVIE_MOTIONLAYER"},
    {kCfActionRecord, "CLIPBOARD_FORMAT_FOR__ACTIONRECORD"},
    {kCfFontShapeLibrary, "CLIPBOARD_FORMAT_FOR__FONTSHAPE_LIBRARY"},
    {kCfMovieScenenList, "CLIPBOARD_FORMAT_FOR__MOVIE_SCENEN_LIST"},
    {kCfMovieFrameXform, "CLIPBOARD_FORMAT_FOR_MOVIE_FRAME_XFORM"},
    {kCfMovieFrameSndInfo, "CLIPBOARD_FORMAT_FOR_MOVIE_FRAME_SND_INFO"},
    {kCfMovieFrameActionRecord, "CLIPBOARD_FORMAT_FOR_MOVIE_FRAME_ACTION_RECORD"},
};

std::string g_suffix;
bool g_has_suffix = false;
uint32_t g_last_tick = 0;

uint32_t TickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

MemoryClipboard g_memory_clipboard;
IClipboard* g_clipboard = nullptr;

}  // namespace

std::span<const ClipboardFormatEntry> ClipboardFormatTable() { return kFormats; }

void InitClipboardFormatSuffix() {
  uint32_t tick = TickCount();
  // Two documents made within one millisecond must still not share their
  // formats, or a record copied before the New would be pasted after it.
  if (g_has_suffix && static_cast<int32_t>(tick - g_last_tick) <= 0) tick = g_last_tick + 1;
  g_last_tick = tick;
  g_has_suffix = true;
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(tick));
  g_suffix = text;
}

std::string ClipboardFormatSuffix() { return g_suffix; }

std::string MakeClipboardFormatName(uint32_t id) {
  for (const auto& entry : kFormats) {
    if (entry.id == id) return std::string(entry.base_name) + g_suffix;
  }
  return "";
}

std::string MakeClipboardMimeType(uint32_t id) {
  std::string name = MakeClipboardFormatName(id);
  if (name.empty()) return "";
  return kClipboardMimePrefix + name;
}

bool MemoryClipboard::SetRecords(const std::vector<ClipboardRecord>& records) {
  records_ = records;
  return true;
}

bool MemoryClipboard::HasFormat(const std::string& format) {
  for (const auto& r : records_) {
    if (r.format == format) return true;
  }
  return false;
}

std::optional<std::vector<uint8_t>> MemoryClipboard::GetData(const std::string& format) {
  for (const auto& r : records_) {
    if (r.format == format) return r.bytes;
  }
  return std::nullopt;
}

IClipboard& Clipboard() { return g_clipboard != nullptr ? *g_clipboard : g_memory_clipboard; }

IClipboard* SetClipboard(IClipboard* clipboard) {
  IClipboard* previous = g_clipboard;
  g_clipboard = clipboard;
  return previous;
}

}  // namespace morva
