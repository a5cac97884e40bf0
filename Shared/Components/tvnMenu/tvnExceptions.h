#pragma once
// Errors the component library raises besides the shared ones.

#include "uExceptions.h"

// An index outside a list ("List index out of bounds (%d)").
class EListError : public Exception { using Exception::Exception; };
// An argument outside its allowed range ("Argument out of range").
class EArgumentOutOfRangeException : public Exception { using Exception::Exception; };
// An operation the class leaves to its descendants was called ("Abstract Error").
class EAbstractError : public Exception { using Exception::Exception; };
// A broken precondition of a routine ("Assertion failure").
class EAssertionFailed : public Exception { using Exception::Exception; };
