#include "tvnThemes.h"

#include "tvnThemeDefault.h"
#include "tvnThemeKRD.h"
#include "tvnThemeTervane.h"

void RegisterThemeClasses()
{
    RegisterThemeClass(TtvnThemeDefault::ClassObject());
    RegisterThemeClass(TtvnThemeTervane::ClassObject());
    RegisterThemeClass(TtvnThemeKRD::ClassObject());
}
