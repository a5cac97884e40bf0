/*
 * A right-aligned line edit that reads and writes its text as a 64-bit integer and swallows a
 * typed comma or point.
 */
#include "cxtvnIntegerEdit.h"

#include <QKeyEvent>

TcxtvnIntegerEdit::TcxtvnIntegerEdit(QWidget *AParent) : QLineEdit(AParent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

qint64 TcxtvnIntegerEdit::Value() const
{
    bool ok = false;
    // A number beyond the 64-bit range fails here too, so it also reads as 0.
    const qint64 value = text().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void TcxtvnIntegerEdit::SetValue(qint64 AValue)
{
    // "0;-0": the plain number, with a minus sign when negative.
    setText(QString::number(AValue));
}

void TcxtvnIntegerEdit::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->text() == QLatin1String(",") || AEvent->text() == QLatin1String(".")) {
        AEvent->accept();
        return;
    }
    QLineEdit::keyPressEvent(AEvent);
}
