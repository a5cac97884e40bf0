#pragma once
// Directions in which popup views slide open (a set of flags).

enum TtvnAnimationDirectionFlag : unsigned { adLeft = 1, adRight = 2, adDown = 4, adUp = 8 };
using TtvnAnimationDirection = unsigned;
