#pragma once
// The pictures of the actions (toolbar 32 x 32, menus 16 x 16) by their index,
// taken from the desktop's Adwaita icon theme (Debian adwaita-icon-theme) in
// every size it has, so they stay sharp on a high-density screen; a picture
// the theme lacks falls back to the style's standard icons.

#include <QIcon>

QIcon ActionPicture(int index);
