#pragma once
// The whole program, from the application object to the end of its event loop. AOnWindow
// sees the main window before it is shown (the start-up benchmark watches its paint).

#include <functional>

class TfrmClientMain;

int RunClientProgram(int &argc, char **argv, const std::function<void(TfrmClientMain &)> &AOnWindow = {});

// What the units register at start: themes, panel and menu classes, payload classes, the
// screens, the dialog launchers, editors and painters. Called once, before the managers.
void RegisterClientUnits();
