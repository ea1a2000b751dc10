// Tab follows the windows' order also through views that join a window
// after it was built: Qt links each of those at the end of the window's
// focus chain, after its last button.
#pragma once

#include <vector>

class QWidget;

// Links `viste`, in their order, right after `dopo` in the focus chain, each
// followed by the widgets inside it that take the focus from Tab, in the
// order they were made.
void ordinaTab(QWidget& dopo, const std::vector<QWidget*>& viste);
