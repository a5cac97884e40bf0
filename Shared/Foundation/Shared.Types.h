#pragma once
// Small enumerations shared by the payloads and the screens.

// The member of a code-list row (TSOQXCode) that a list shows: four descriptions and the
// abbreviation as text, the sort and the two values as decimal text.
enum TCodeListField {
    clfDescription1,
    clfDescription2,
    clfDescription3,
    clfDescription4,
    clfAbbr,
    clfSort,
    clfValue1,
    clfValue2
};
