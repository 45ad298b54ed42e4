#pragma once

// Maps the families the board is drawn in ("Arial", "Arial Black", "MS Sans
// Serif") to installed free families that look and measure alike. Call once
// after the application object exists, before any window is created.
void install_font_substitutions();
