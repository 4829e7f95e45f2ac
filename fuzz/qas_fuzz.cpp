// Any bytes given to the package reader, as a ".qas" file or as the
// package's document record, either load into a package whose offsets and
// write range lie inside its tag bytes or are refused with the program's
// error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/qas_character.h"
#include "platform/archive.h"
#include "platform/damaged_error.h"

namespace {

void CheckLoaded(const morva::CQasCharacter& q) {
  const auto out = q.RenumberIds(1);
  if (!out || out->size() != static_cast<size_t>(q.GetWriteLength())) std::abort();
  for (uint32_t offset : q.GetIdOffsets()) {
    if (static_cast<uint64_t>(offset) + 2 > q.GetTagBytes().size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  try {
    morva::CQasCharacter q;
    q.LoadPackageBytes(bytes);
    CheckLoaded(q);
  } catch (const morva::DamagedError&) {
  }
  try {
    morva::CQasCharacter q;
    morva::Archive ar(bytes);
    q.Serialize(ar);
    CheckLoaded(q);
  } catch (const morva::DamagedError&) {
  }
  return 0;
}
