#pragma once

class QWidget;

// Keeps a top-level window inside its screen's available area (fitIntoScreen), its frame included. Called by
// each of our windows as it is shown, when its size is known.
void keepOnScreen(QWidget *window);
