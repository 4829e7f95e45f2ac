#pragma once
// Helpers for the packed clipboard ("flat") forms: little-endian, and names
// as a 32-bit length that counts a terminating NUL, then the bytes and NUL.
#include <string>
#include <string_view>

#include "platform/byte_io.h"

namespace morva {

inline size_t FlatNameSize(std::string_view name) { return 4 + name.size() + 1; }

inline void WriteFlatName(ByteWriter& w, std::string_view name) {
  w.WriteU32(static_cast<uint32_t>(name.size() + 1));
  w.WriteBytes(name);
  w.WriteU8(0);
}

// Refuses a length of 0, a length past the end and a name whose last byte is
// not the NUL; the name ends at its first NUL.
inline std::string ReadFlatName(ByteReader& r) {
  const uint32_t len = r.ReadU32();
  if (len == 0) ThrowDamaged();
  auto bytes = r.ReadBytes(len);
  if (bytes[len - 1] != 0) ThrowDamaged();
  std::string name(reinterpret_cast<const char*>(bytes.data()), len - 1);
  const size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);
  return name;
}

}  // namespace morva
