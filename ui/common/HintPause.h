#pragma once
// Tooltips without delay: the application's style with a zero wake-up pause.

// Installs it on the application (after the application object exists).
void ShowHintsWithoutPause();
