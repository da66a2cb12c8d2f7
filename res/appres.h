// The program's resources as tables: string table, menu 128, accelerator table 128,
// toolbar 128, the icons and the pictures of the "Empirical" menu. The menu table is the
// whole menu of the system; the main frame shows the items some window of the program
// handles (see app/mainfrm.cpp).
#pragma once
#include <QIcon>
#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/menutables.h"

namespace orv::res {

// Entry of the string table; empty when the id has none.
std::string LoadString(uint32_t id);

std::vector<MenuItemDef> MainMenu();            // menu 128
std::vector<AccelDef> MainAccelerators();       // accelerator table 128
std::vector<ToolButtonDef> MainToolBar();       // toolbar 128: buttons and separators

// Icon of a resource id (16 x 16; 128 is the program's icon); a null icon for an id that
// has none.
QIcon LoadIcon(uint32_t id);
// Picture of a toolbar button (16 x 15) by its command id; a null pixmap when none.
QPixmap ToolBarPicture(uint32_t commandId);
// Bitmaps 481 to 486: the empirical curve shapes of the Approximation menu, 97 x 36.
QPixmap LoadBitmap(uint32_t id);

// Icon ids of the shared image list, in index order (index 28 and 29 the same icon).
const std::vector<uint32_t>& ImageListIcons();

}  // namespace orv::res
