/*
 * Registers seven theme classes in a fixed order by passing their class objects to the registry. A
 * new theme needs its header included and a line of its own in the function.
 */
#include "tvnThemes.h"

#include "tvnThemeDefault.h"
#include "tvnThemeKRD.h"
#include "tvnThemeMirebo.h"
#include "tvnThemeOstrel.h"
#include "tvnThemeQuellan.h"
#include "tvnThemeTavrin.h"
#include "tvnThemeTervane.h"

void RegisterThemeClasses()
{
    RegisterThemeClass(TtvnThemeDefault::ClassObject());
    RegisterThemeClass(TtvnThemeTervane::ClassObject());
    RegisterThemeClass(TtvnThemeOstrel::ClassObject());
    RegisterThemeClass(TtvnThemeTavrin::ClassObject());
    RegisterThemeClass(TtvnThemeKRD::ClassObject());
    RegisterThemeClass(TtvnThemeQuellan::ClassObject());
    RegisterThemeClass(TtvnThemeMirebo::ClassObject());
}
