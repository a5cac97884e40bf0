#pragma once
// Registers the shell's seven managers in the container and builds it. No manager is made
// here: each comes to life at its first resolution.

class TManagerContainer;

void RegisterManagers(TManagerContainer &AContainer);
