#pragma once

#include <QSize>

class QWidget;

// Keeps a top-level window inside its screen's available area (fitIntoScreen), its frame included. Called by
// each of our windows as it is shown, when its size is known.
void keepOnScreen(QWidget *window);

// The smallest size a window may take where the room for it is available: its form's minimum, less where the
// screen has less room (at scale 2 a laptop's screen is smaller than some forms). No room known keeps the form's.
QSize minimumOnScreen(QSize formMinimum, QSize available);

// Gives the window the minimum size its form asks for, fitted to the available area of the screen it is on, its
// frame included. Called before the window is placed, and again when it moves to another screen.
void fitMinimumIntoScreen(QWidget *window, QSize formMinimum);
