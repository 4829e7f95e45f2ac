#include "platform/archive.h"

namespace morva {

void Archive::WriteString(std::string_view s) {
  const size_t n = s.size();
  if (n <= 254) {
    writer_.WriteU8(static_cast<uint8_t>(n));
  } else if (n <= 0xFFFD) {
    writer_.WriteU8(0xFF);
    writer_.WriteU16(static_cast<uint16_t>(n));
  } else {
    writer_.WriteU8(0xFF);
    writer_.WriteU16(0xFFFF);
    writer_.WriteU32(static_cast<uint32_t>(n));
  }
  writer_.WriteBytes(s);
}

std::string Archive::ReadString() {
  uint32_t n = reader_.ReadU8();
  if (n == 0xFF) {
    n = reader_.ReadU16();
    // 0xFFFE marks a wide-character string, which this program never writes.
    if (n == 0xFFFE) ThrowDamaged();
    if (n == 0xFFFF) n = reader_.ReadU32();
  }
  auto bytes = reader_.ReadBytes(n);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Archive::WriteCount(uint32_t count) {
  if (count < 0xFFFF) {
    writer_.WriteU16(static_cast<uint16_t>(count));
  } else {
    writer_.WriteU16(0xFFFF);
    writer_.WriteU32(count);
  }
}

uint32_t Archive::ReadCount(size_t min_item_size) {
  uint32_t n = reader_.ReadU16();
  if (n == 0xFFFF) n = reader_.ReadU32();
  reader_.RequireItems(n, min_item_size);
  return n;
}

void Archive::WriteArray32(const std::vector<uint32_t>& values) {
  WriteCount(static_cast<uint32_t>(values.size()));
  for (uint32_t v : values) writer_.WriteU32(v);
}

std::vector<uint32_t> Archive::ReadArray32() {
  const uint32_t n = ReadCount(4);
  std::vector<uint32_t> values(n);
  for (auto& v : values) v = reader_.ReadU32();
  return values;
}

void Archive::WriteStringArray(const std::vector<std::string>& values) {
  WriteCount(static_cast<uint32_t>(values.size()));
  for (const auto& s : values) WriteString(s);
}

std::vector<std::string> Archive::ReadStringArray() {
  const uint32_t n = ReadCount(1);
  std::vector<std::string> values;
  values.reserve(n);
  for (uint32_t i = 0; i < n; ++i) values.push_back(ReadString());
  return values;
}

size_t Archive::BeginBlock() {
  if (storing_) {
    const size_t at = writer_.position();
    writer_.WriteU32(0);
    return at;
  }
  reader_.ReadU32();
  return 0;
}

void Archive::EndBlock(size_t placeholder) {
  if (!storing_) return;
  writer_.PatchU32(placeholder, static_cast<uint32_t>(writer_.position() - placeholder - 4));
}

Archive::NestingGuard::NestingGuard(Archive& ar) : ar_(ar) {
  if (++ar_.depth_ > kMaxNesting) {
    --ar_.depth_;
    ThrowDamaged();
  }
}

}  // namespace morva
