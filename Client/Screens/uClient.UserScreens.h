#pragma once
// What the user and group screens share: the search box's images, the row look of disabled
// users and groups, and the answer of a save or delete (the validate envelope).

#include "uKRD.Global.h"
#include "uMessageDialogTypes.h"

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class IRestResult;
class QAbstractScrollArea;

// A magnifying glass for the search boxes.
QIcon SearchImage();
// The clear image at the right of a search box.
QIcon ClearSearchImage();

// Draws the scroll bars' thumb of a rights list as a grey bar on the light groove; the plain
// light thumb on the darker groove reads as if it stood at the other end.
void ShowScrollThumbs(QAbstractScrollArea *AList);

// Disabled users and groups: menu-bar background, grey text.
QColor DisabledRowBackground();
QColor DisabledRowText();

// The outcome of a save or delete answer, read as the validate envelope.
struct TValidateOutcome
{
    bool Answered = false;   // a successful answer that could be read
    TValidateResultKind Kind = vrkOK;
    QString Message;
    qint64 DataId = 0;       // the record's id in the answer (0: none)
};

// Reads an answer of POST/DELETE "/user" or "/group". AIdOf takes the record's id from the
// JSON "Data" object of the envelope.
TValidateOutcome ReadUserAnswer(const std::shared_ptr<IRestResult> &AResult);
TValidateOutcome ReadGroupAnswer(const std::shared_ptr<IRestResult> &AResult);

// Shows the outcome as the screens and dialogs do (caption ACaption): OK with its message as
// information, an error with mtError, other kinds nothing; an answer that is no success says
// "Connection error". True only for OK: the record was saved or deleted.
bool ShowValidateOutcome(const TValidateOutcome &AOutcome, const QString &ACaption);
