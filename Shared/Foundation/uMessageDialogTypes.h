#pragma once
// The platform's message-dialog types. Kept in the foundation library so that payload
// routines can name a dialog type without depending on the component library.

// Dialog types, with the icon and sound of each (see the message dialog).
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
