#include "model/action_rec_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/damaged_error.h"
#include "swf/swf_tags.h"

namespace morva {

namespace {

constexpr ActionKeyCode kKeyCodes[] = {
    {1, "<Left>"},  // <Left>
    {2, "<Right>"},  // <Right>
    {3, "<Home>"},  // <Home>
    {4, "<End>"},  // <End>
    {5, "<Insert>"},  // <Insert>
    {6, "<Delete>"},  // <Delete>
    {8, "<Backspace>"},  // <Backspace>
    {13, "<Enter>"},  // <Enter>
    {14, "<Up>"},  // <Up>
    {15, "<Down>"},  // <Down>
    {16, "<PageUp>"},  // <PageUp>
    {17, "<PageDown>"},  // <PageDown>
    {18, "<Tab>"},  // <Tab>
    {19, "<Escape>"},  // <Escape>
    {32, "<Space>"},  // <Space>
    {33, "! (\x8A\xB4\x92Q\x95\x84)"},  // ! (感嘆符)
    {34, "\x22 (\xC0\xDE\xCC\xDE\xD9\xB8\xAB\xB0\xC3\xB0\xBC\xAE\xDD)"},  // " (ﾀﾞﾌﾞﾙｸｫｰﾃｰｼｮﾝ)
    {35, "#"},  // #
    {36, "$"},  // $
    {37, "%"},  // %
    {38, "&"},  // &
    {39, "' (\xB1\xCE\xDF\xBD\xC4\xDB\xCC\xA8\xB0)"},  // ' (ｱﾎﾟｽﾄﾛﾌｨｰ)
    {40, "("},  // (
    {41, ")"},  // )
    {42, "*"},  // *
    {43, "+"},  // +
    {44, ", (\xB6\xDD\xCF)"},  // , (ｶﾝﾏ)
    {45, "- (\xCA\xB2\xCC\xDD)"},  // - (ﾊｲﾌﾝ)
    {46, ". (\xCB\xDF\xD8\xB5\xC4\xDE)"},  // . (ﾋﾟﾘｵﾄﾞ)
    {47, "/ (\xBD\xD7\xAF\xBC\xAD)"},  // / (ｽﾗｯｼｭ)
    {48, "0 (\x90\x94\x8E\x9A)"},  // 0 (数字)
    {49, "1 (\x90\x94\x8E\x9A)"},  // 1 (数字)
    {50, "2 (\x90\x94\x8E\x9A)"},  // 2 (数字)
    {51, "3 (\x90\x94\x8E\x9A)"},  // 3 (数字)
    {52, "4 (\x90\x94\x8E\x9A)"},  // 4 (数字)
    {53, "5 (\x90\x94\x8E\x9A)"},  // 5 (数字)
    {54, "6 (\x90\x94\x8E\x9A)"},  // 6 (数字)
    {55, "7 (\x90\x94\x8E\x9A)"},  // 7 (数字)
    {56, "8 (\x90\x94\x8E\x9A)"},  // 8 (数字)
    {57, "9 (\x90\x94\x8E\x9A)"},  // 9 (数字)
    {58, ": (\xBA\xDB\xDD)"},  // : (ｺﾛﾝ)
    {59, "; (\xBE\xD0\xBA\xDB\xDD)"},  // ; (ｾﾐｺﾛﾝ)
    {60, "<"},  // <
    {61, "="},  // =
    {62, ">"},  // >
    {63, "\x3F (\xB8\xB4\xBD\xC1\xAE\xDD)"},  // ? (ｸｴｽﾁｮﾝ)
    {64, "@ (\xB1\xAF\xC4\xCF\xB0\xB8)"},  // @ (ｱｯﾄﾏｰｸ)
    {65, "A (\x89p\x91\xE5)"},  // A (英大)
    {66, "B (\x89p\x91\xE5)"},  // B (英大)
    {67, "C (\x89p\x91\xE5)"},  // C (英大)
    {68, "D (\x89p\x91\xE5)"},  // D (英大)
    {69, "E (\x89p\x91\xE5)"},  // E (英大)
    {70, "F (\x89p\x91\xE5)"},  // F (英大)
    {71, "G (\x89p\x91\xE5)"},  // G (英大)
    {72, "H (\x89p\x91\xE5)"},  // H (英大)
    {73, "I (\x89p\x91\xE5)"},  // I (英大)
    {74, "J (\x89p\x91\xE5)"},  // J (英大)
    {75, "K (\x89p\x91\xE5)"},  // K (英大)
    {76, "L (\x89p\x91\xE5)"},  // L (英大)
    {77, "M (\x89p\x91\xE5)"},  // M (英大)
    {78, "N (\x89p\x91\xE5)"},  // N (英大)
    {79, "O (\x89p\x91\xE5)"},  // O (英大)
    {80, "P (\x89p\x91\xE5)"},  // P (英大)
    {81, "Q (\x89p\x91\xE5)"},  // Q (英大)
    {82, "R (\x89p\x91\xE5)"},  // R (英大)
    {83, "S (\x89p\x91\xE5)"},  // S (英大)
    {84, "T (\x89p\x91\xE5)"},  // T (英大)
    {85, "U (\x89p\x91\xE5)"},  // U (英大)
    {86, "V (\x89p\x91\xE5)"},  // V (英大)
    {87, "W (\x89p\x91\xE5)"},  // W (英大)
    {88, "X (\x89p\x91\xE5)"},  // X (英大)
    {89, "Y (\x89p\x91\xE5)"},  // Y (英大)
    {90, "Z (\x89p\x91\xE5)"},  // Z (英大)
    {91, "[ (\x8Ap\x8A\x87\x8C\xCA)"},  // [ (角括弧)
    {92, "\x5C (\xCA\xDE\xAF\xB8\xBD\xD7\xAF\xBC\xAD)"},  // backslash (ﾊﾞｯｸｽﾗｯｼｭ)
    {93, "] (\x8Ap\x8A\x87\x8C\xCA)"},  // ] (角括弧)
    {94, "^ (\xB6\xDA\xAF\xC4)"},  // ^ (ｶﾚｯﾄ)
    {95, "_ (\xB1\xDD\xC0\xDE\xB0\xCA\xDE\xB0)"},  // _ (ｱﾝﾀﾞｰﾊﾞｰ)
    {96, "` (\xCA\xDE\xAF\xB8\xB1\xCE\xDF\xBD\xC4\xDB\xCC\xA8\xB0)"},  // ` (ﾊﾞｯｸｱﾎﾟｽﾄﾛﾌｨｰ)
    {97, "a (\x89p\x8F\xAC)"},  // a (英小)
    {98, "b (\x89p\x8F\xAC)"},  // b (英小)
    {99, "c (\x89p\x8F\xAC)"},  // c (英小)
    {100, "d (\x89p\x8F\xAC)"},  // d (英小)
    {101, "e (\x89p\x8F\xAC)"},  // e (英小)
    {102, "f (\x89p\x8F\xAC)"},  // f (英小)
    {103, "g (\x89p\x8F\xAC)"},  // g (英小)
    {104, "h (\x89p\x8F\xAC)"},  // h (英小)
    {105, "i (\x89p\x8F\xAC)"},  // i (英小)
    {106, "j (\x89p\x8F\xAC)"},  // j (英小)
    {107, "k (\x89p\x8F\xAC)"},  // k (英小)
    {108, "l (\x89p\x8F\xAC)"},  // l (英小)
    {109, "m (\x89p\x8F\xAC)"},  // m (英小)
    {110, "n (\x89p\x8F\xAC)"},  // n (英小)
    {111, "o (\x89p\x8F\xAC)"},  // o (英小)
    {112, "p (\x89p\x8F\xAC)"},  // p (英小)
    {113, "q (\x89p\x8F\xAC)"},  // q (英小)
    {114, "r (\x89p\x8F\xAC)"},  // r (英小)
    {115, "s (\x89p\x8F\xAC)"},  // s (英小)
    {116, "t (\x89p\x8F\xAC)"},  // t (英小)
    {117, "u (\x89p\x8F\xAC)"},  // u (英小)
    {118, "v (\x89p\x8F\xAC)"},  // v (英小)
    {119, "w (\x89p\x8F\xAC)"},  // w (英小)
    {120, "x (\x89p\x8F\xAC)"},  // x (英小)
    {121, "y (\x89p\x8F\xAC)"},  // y (英小)
    {122, "z (\x89p\x8F\xAC)"},  // z (英小)
    {123, "{ (\x92\x86\x8A\x87\x8C\xCA)"},  // { (中括弧)
    {124, "| (\xCA\xDE\xB0\xC1\xB6\xD9\xCA\xDE\xB0)"},  // | (ﾊﾞｰﾁｶﾙﾊﾞｰ)
    {125, "} (\x92\x86\x8A\x87\x8C\xCA)"},  // } (中括弧)
    {126, "~ (\xC1\xD9\xC0\xDE)"},  // ~ (ﾁﾙﾀﾞ)
};

constexpr ButtonConditionName kConditionNames[] = {
    {kCondRollOver, "ROLL OVER"},   {kCondRollOut, "ROLL OUT"},   {kCondPress, "PRESS"},
    {kCondRelease, "RELEASE"},      {kCondDragOut, "DRAG OUT"},   {kCondDragOver, "DRAG OVER"},
    {kCondReleaseOutside, "RELEASE OUTSIDE"},
};

// A decimal number at the start of the text (after blanks and an optional
// sign), clamped to 0..max; a text that does not begin with a number gives 0.
int ParseClampedNumber(std::string_view text, int max) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 40);
  }
  if (negative) return 0;
  return static_cast<int>(std::min<int64_t>(value, max));
}

void AppendU16(std::vector<uint8_t>& p, unsigned v) {
  p.push_back(static_cast<uint8_t>(v));
  p.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendString(std::vector<uint8_t>& p, std::string_view s) {
  p.insert(p.end(), s.begin(), s.end());
  p.push_back(0);
}

// The text of a payload string: up to its NUL or the end of the payload.
std::string PayloadString(const std::vector<uint8_t>& p, size_t from) {
  if (from >= p.size()) return {};
  const auto begin = p.begin() + static_cast<ptrdiff_t>(from);
  return std::string(begin, std::find(begin, p.end(), uint8_t{0}));
}

std::vector<uint8_t> UrlPayload(std::string_view url, std::string_view target) {
  std::vector<uint8_t> p;
  AppendString(p, url);
  AppendString(p, target);
  return p;
}

std::vector<uint8_t> StringPayload(std::string_view s) {
  std::vector<uint8_t> p;
  AppendString(p, s);
  return p;
}

std::vector<uint8_t> FramePayload(int frame) {
  std::vector<uint8_t> p;
  AppendU16(p, static_cast<unsigned>(frame));
  return p;
}

}  // namespace

const char* GetActionCodeName(uint8_t code) {
  switch (code) {
    case kActionNextFrame: return "Next Frame";
    case kActionPrevFrame: return "Previous Frame";
    case kActionPlay: return "Play";
    case kActionStop: return "Stop";
    case kActionToggleQuality: return "Toggle Quality";
    case kActionStopSounds: return "Stop All Sounds";
    case kActionGotoFrame: return "Goto Frame";
    case kActionGetUrl: return "Get URL";
    case kActionWaitForFrame: return "Wait For Frame";
    case kActionSetTarget: return "Set Target";
    case kActionGotoLabel: return "Goto Label";
    default: return "";
  }
}

std::span<const ButtonConditionName> GetButtonConditionNames() { return kConditionNames; }
std::span<const ActionKeyCode> GetActionKeyCodes() { return kKeyCodes; }

void ActionRecord::WriteFlat(ByteWriter& w) const {
  w.WriteU8(code);
  w.WriteU16(length());
  w.WriteBytes(payload);
}

ActionRecord ActionRecord::ReadFlat(ByteReader& r) {
  ActionRecord rec;
  rec.code = r.ReadU8();
  const uint16_t length = r.ReadU16();
  auto bytes = r.ReadBytes(length);
  rec.payload.assign(bytes.begin(), bytes.end());
  return rec;
}

const ActionRecord* CActionRecList::GetAt(int index) const {
  return ValidIndex(index) ? &records_[index] : nullptr;
}

bool CActionRecList::GetRecord(int index, uint8_t& code, uint16_t& length, uint8_t* buffer) const {
  if (!ValidIndex(index)) return false;
  const ActionRecord& rec = records_[index];
  code = rec.code;
  length = rec.length();
  if (buffer == nullptr) return true;
  if (rec.payload.empty()) return false;
  std::memcpy(buffer, rec.payload.data(), rec.payload.size());
  return true;
}

void CActionRecList::Add(const ActionRecord& record) { records_.push_back(record); }

bool CActionRecList::InsertAt(int index, const ActionRecord& record) {
  if (index < 0 || index > GetCount() || record.payload.size() > ActionRecord::kMaxPayload) return false;
  records_.insert(records_.begin() + index, record);
  return true;
}

bool CActionRecList::RemoveAt(int index) {
  if (!ValidIndex(index)) return false;
  records_.erase(records_.begin() + index);
  return true;
}

bool CActionRecList::InsertSimple(int index, uint8_t code) { return InsertAt(index, ActionRecord{code, {}}); }

bool CActionRecList::InsertGotoFrame(int index, int frame) {
  return InsertAt(index, ActionRecord{kActionGotoFrame, FramePayload(std::clamp(frame, 0, 0xFFFF))});
}

bool CActionRecList::InsertGetUrl(int index, std::string_view url, std::string_view target) {
  if (url.size() + target.size() + 2 > ActionRecord::kMaxPayload) return false;
  return InsertAt(index, ActionRecord{kActionGetUrl, UrlPayload(url, target)});
}

bool CActionRecList::InsertWaitForFrame(int index, int frame, int skip_count) {
  auto p = FramePayload(std::clamp(frame, 0, 0xFFFF));
  p.push_back(static_cast<uint8_t>(std::clamp(skip_count, 0, 0xFF)));
  return InsertAt(index, ActionRecord{kActionWaitForFrame, std::move(p)});
}

bool CActionRecList::InsertSetTarget(int index, std::string_view target) {
  if (target.size() + 1 > ActionRecord::kMaxPayload) return false;
  return InsertAt(index, ActionRecord{kActionSetTarget, StringPayload(target)});
}

bool CActionRecList::InsertGotoLabel(int index, std::string_view label) {
  if (label.size() + 1 > ActionRecord::kMaxPayload) return false;
  return InsertAt(index, ActionRecord{kActionGotoLabel, StringPayload(label)});
}

bool CActionRecList::InsertDefault(int index, uint8_t code) {
  if (index < 0 || index > GetCount()) return false;
  switch (code) {
    case kActionNextFrame:
    case kActionPrevFrame:
    case kActionPlay:
    case kActionStop:
    case kActionToggleQuality:
    case kActionStopSounds:
      return InsertSimple(index, code);
    case kActionGotoFrame: return InsertGotoFrame(index, 0);
    case kActionGetUrl: return InsertGetUrl(index, "", "");
    case kActionWaitForFrame: return InsertWaitForFrame(index, 0, 0);
    case kActionSetTarget: return InsertSetTarget(index, "");
    case kActionGotoLabel: return InsertGotoLabel(index, "");
    default: return false;
  }
}

bool CActionRecList::SetArguments(int index, std::optional<std::string_view> first,
                                  std::optional<std::string_view> second) {
  if (!ValidIndex(index)) return false;
  ActionRecord& rec = records_[index];
  switch (rec.code) {
    case kActionGotoFrame:
      if (first) rec.payload = FramePayload(ParseClampedNumber(*first, 0xFFFF));
      break;
    case kActionWaitForFrame: {
      // Keep a short stored payload's fields at 0 rather than reading past it.
      int frame = rec.payload.size() >= 2 ? rec.payload[0] | (rec.payload[1] << 8) : 0;
      int skip = rec.payload.size() >= 3 ? rec.payload[2] : 0;
      if (first) frame = ParseClampedNumber(*first, 0xFFFF);
      if (second) skip = ParseClampedNumber(*second, 0xFF);
      rec.payload = FramePayload(frame);
      rec.payload.push_back(static_cast<uint8_t>(skip));
      break;
    }
    case kActionGetUrl: {
      const std::string url = first ? std::string(*first) : PayloadString(rec.payload, 0);
      std::string target;
      if (second) {
        target = *second;
      } else {
        const auto nul = std::find(rec.payload.begin(), rec.payload.end(), uint8_t{0});
        if (nul != rec.payload.end()) target = PayloadString(rec.payload, nul - rec.payload.begin() + 1);
      }
      if (url.size() + target.size() + 2 > ActionRecord::kMaxPayload) return false;
      rec.payload = UrlPayload(url, target);
      break;
    }
    case kActionSetTarget:
    case kActionGotoLabel:
      if (first) {
        if (first->size() + 1 > ActionRecord::kMaxPayload) return false;
        rec.payload = StringPayload(*first);
      }
      break;
    default:
      break;
  }
  return true;
}

std::string CActionRecList::GetActionName(int index) const {
  if (!ValidIndex(index)) return {};
  return GetActionCodeName(records_[index].code);
}

std::string CActionRecList::GetArgumentText(int index) const {
  if (!ValidIndex(index)) return {};
  const ActionRecord& rec = records_[index];
  const auto& p = rec.payload;
  char number[64];
  switch (rec.code) {
    case kActionGotoFrame:
      if (p.size() != 2) return {};
      std::snprintf(number, sizeof number, "frame=%d", p[0] | (p[1] << 8));
      return number;
    case kActionWaitForFrame:
      if (p.size() != 3) return {};
      std::snprintf(number, sizeof number, "frame=%d : skip count=%d", p[0] | (p[1] << 8), p[2]);
      return number;
    case kActionGetUrl: {
      if (p.empty()) return {};
      const auto nul = std::find(p.begin(), p.end() - 1, uint8_t{0});
      if (nul == p.end() - 1) return {};
      return "url=\"" + PayloadString(p, 0) + "\" : target=\"" +
             PayloadString(p, static_cast<size_t>(nul - p.begin()) + 1) + "\"";
    }
    case kActionSetTarget:
      if (p.empty()) return {};
      return "target=\"" + PayloadString(p, 0) + "\"";
    case kActionGotoLabel:
      if (p.empty()) return {};
      return "label=\"" + PayloadString(p, 0) + "\"";
    default:
      return {};
  }
}

void CActionRecList::WriteDoAction(Archive& ar) const {
  if (!ar.IsStoring()) return;
  CSwfDoActionTag(records_).Write(ar);
}

void CActionRecList::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    WriteFlat(ar.writer());
  } else {
    ReadFlat(ar.reader());
  }
}

size_t CActionRecList::GetFlatSize() const {
  size_t size = 4;
  for (const auto& rec : records_) size += ActionRecord::kHeadSize + rec.payload.size();
  return size;
}

void CActionRecList::WriteFlat(ByteWriter& w) const {
  w.WriteU32(static_cast<uint32_t>(records_.size()));
  for (const auto& rec : records_) rec.WriteFlat(w);
}

void CActionRecList::ReadFlat(ByteReader& r) {
  const int32_t count = r.ReadI32();
  std::vector<ActionRecord> records;
  if (count > 0) {
    r.RequireItems(static_cast<uint32_t>(count), ActionRecord::kHeadSize);
    // One record at a time, each bounded by the bytes that remain.
    for (int32_t i = 0; i < count; ++i) records.push_back(ActionRecord::ReadFlat(r));
  }
  records_ = std::move(records);
}

}  // namespace morva
