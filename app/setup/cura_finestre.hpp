// The care views put into the places the menu and notebook windows leave
// for them. The windows cannot know these views (they are built before
// them), so whoever creates a window calls metti() on it once.
#pragma once

#include "app/windows/ambiente.hpp"

class MenuView;
class QuadernoView;

namespace CuraFinestre {

// The care notices at the top of the menu's scrolling part.
void metti(MenuView& menu, Ambiente ambiente);

// The care cards at the top of the notebook window's list, and the
// previous-versions sheet that its "Versioni precedenti…" opens.
void metti(QuadernoView& quaderno, Ambiente ambiente);

}  // namespace CuraFinestre
