#pragma once
// Makes the modal builder of a pose, a motion or a layered motion for the
// editor services, so the model and the panels open builders without
// knowing their window classes.

#include <cstdint>
#include <memory>

#include "model/editor_services.h"

namespace morva {

// A builder of action type 1 POSE, 2 MOTION or 3 LAYERED owned by `owner`
// in `mode`; null for any other type.
std::unique_ptr<IActionBuilder> CreateMascotBuilder(int32_t type, MsgHandle owner, int mode);

}  // namespace morva
