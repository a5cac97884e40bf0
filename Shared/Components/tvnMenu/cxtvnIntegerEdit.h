#pragma once
// An integer editor: no decimal separator can be typed.

#include <QLineEdit>

class TcxIntegerEditProperties
{
public:
    QString DisplayFormat = QStringLiteral("0;-0");
};

class TcxtvnIntegerEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TcxtvnIntegerEdit(QWidget *AParent = nullptr);

    TcxIntegerEditProperties *Properties() { return &FProperties; }
    // The typed number; 0 when the text is no integer.
    qint64 Value() const;
    void SetValue(qint64 AValue);

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    TcxIntegerEditProperties FProperties;
};
