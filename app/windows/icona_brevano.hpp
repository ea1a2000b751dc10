// The tray icon: "location.north.circle" while Brevano is active, drawn in the
// palette's text colour and marked as a mask so that the desktop may tint it
// like its neighbours; "location.slash.circle" in the warning orange
// otherwise, never tinted.
#pragma once

#include <QIcon>
#include <QPalette>

QIcon iconaBrevano(bool attiva, const QPalette& palette);
