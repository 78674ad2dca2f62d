// The main window's event handler: frame pacing on timer 1, resizing, keys and typed characters
// turned into commands, the mouse wheel, and clicks noted for the main loop. Start-up installs
// main_window_proc as the window layer's application hook. Main thread.
#pragma once

#include "render/window_layer.h"

inline constexpr int FRAME_TIMER_ID = 1;
inline constexpr int AUX_TIMER_ID = 4;

int main_window_proc(const KWL_MESSAGE& message);

// One tick of the frame timer: draws a full frame when one was asked for or when the time of
// the last tick that drew plus three times its drawing time has passed; a tick that drew then
// delivers the scripts' due EventTimer calls.
void frame_timer_tick();

// The three key tables.
void ctrl_key_command(int key);
void plain_key_command(int key, unsigned modifiers);
void character_command(char32_t character, unsigned modifiers);
