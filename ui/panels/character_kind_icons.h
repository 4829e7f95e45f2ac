#pragma once
// The small pictures of the character library panel: one per character
// kind for the rows, and the icons of the panel's buttons. Drawn in code
// (16 x 15, as the rows are tall), so they scale with nothing to install.

#include <QIcon>

#include <cstdint>

namespace morva {

QIcon CharacterKindIcon(int32_t type);
QIcon PanelButtonIcon(uint32_t command);

}  // namespace morva
