#pragma once
// The three 16 x 16 pictures of the price grid: 0 a green arrow pointing down
// (price lowered), 1 a red arrow pointing up (price raised), 2 a small picture
// file (the goods have a photo). Drawn as vectors at the screen's pixel ratio.

#include <QPixmap>

QPixmap GridImage(int index, qreal devicePixelRatio);
