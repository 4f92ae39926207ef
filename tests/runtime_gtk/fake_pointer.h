// Real pointer events on the test display (XTest), kept apart: X11's macros clash with our names.
#pragma once

namespace scenario {

void pointer_move(int x, int y);
void pointer_button(bool pressed);

}  // namespace scenario
