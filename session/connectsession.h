#pragma once

class MainWindow;
class VerdoService;

// Wires a signed-in session's two halves: what the service learns goes to the window, what the window's parts
// ask for goes to the service. The service may have started already: the window is told what it missed.
void connectSession(MainWindow &window, VerdoService &service);
