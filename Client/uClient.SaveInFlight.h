#pragma once
// A save of a dialog or screen whose answer comes later. From its sending until its answer
// (every step of it) has been handled, the form takes no input: its parts are disabled, so an
// edit made now cannot be left out of what is being saved or dropped by the reload after it,
// and the form keeps the focus, so nothing typed lands elsewhere. The bases do not close a
// form while its save runs: the edit-dialog base lets Escape, Cancel and the close box wait
// for the answer; a screen's tab closed meanwhile goes once the answer has been handled.

class QWidget;

void SetSaveInFlight(QWidget *AForm, bool AValue);
bool SaveInFlight(const QWidget *AForm);

// A close of the form asked for while its save runs: done when the save has ended (through
// the tabbed-document manager, which asks about edits the save did not take).
void CloseAfterSave(QWidget *AForm);
