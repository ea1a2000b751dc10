// The tray icon: "location.north.circle" while Brevano is active, in white;
// "location.slash.circle" in a warning orange otherwise. Panels come light
// and dark whatever the desktop's theme, and few of them tint an icon, so
// both light glyphs have a dark halo: the glyph reads on a dark panel, its
// halo on a light one.
#pragma once

#include <QIcon>

QIcon iconaBrevano(bool attivo);
