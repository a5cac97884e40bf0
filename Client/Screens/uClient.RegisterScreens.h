#pragma once
// The working screens register their form classes here, so the program and the tests that
// sweep every screen fill the screen registry the same way.

// Registers every working screen (not the tile menu) by its class name.
void RegisterWorkingScreens();
// Takes back every registration RegisterWorkingScreens made, in reverse order.
void UnRegisterWorkingScreens();
