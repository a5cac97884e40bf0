#pragma once
// HTML colour text of a TColor, for cell formatting.

#include "uColor.h"

#include <QString>

// "#RRGGBB" in upper-case hexadecimal; a system colour (negative value) is resolved
// first. Other values are taken as they are (clNone gives "#FFFFFF").
QString ColorToHtml(TColor AColor);
