#include "model/keyframe_sound_info.h"

namespace morva {

void CKeyframeSoundInfo::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    WriteFlat(ar.writer());
  } else {
    ReadFlat(ar.reader());
  }
}

void CKeyframeSoundInfo::WriteFlat(ByteWriter& w) const {
  w.WriteI32(stop);
  w.WriteI32(no_multiple);
  w.WriteI32(in_point);
  w.WriteI32(out_point);
  w.WriteU16(loop_count);
}

void CKeyframeSoundInfo::ReadFlat(ByteReader& r) {
  r.RequireItems(1, kFlatSize);
  CKeyframeSoundInfo v;
  v.stop = r.ReadI32();
  v.no_multiple = r.ReadI32();
  v.in_point = r.ReadI32();
  v.out_point = r.ReadI32();
  v.loop_count = r.ReadU16();
  *this = v;
}

}  // namespace morva
