#pragma once
// Kinds shared by the server's validation answers and the client.

#include <QtGlobal>

// How the client treats a validation answer. Later values are more severe; merging two
// answers keeps the more severe kind.
enum TValidateResultKind : quint8 { vrkOK, vrkWarning, vrkConfirm, vrkQuestion, vrkError };

// The user's answer to a question the server asked.
enum TValidateAnswerYesNo : quint8 { vaUnknown, vaYes, vaNo };
