#pragma once
// Registration of the library's theme classes, called once at start before any form
// exists. The default theme registers first: it is the registry's fallback.

void RegisterThemeClasses();
