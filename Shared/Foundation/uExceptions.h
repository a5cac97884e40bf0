#pragma once
// The exception classes of the program. Messages are English; screens translate them
// where they show them.

#include <QString>
#include <stdexcept>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// A value that does not convert to the requested type ("Invalid class typecast").
class EInvalidCast : public Exception { using Exception::Exception; };
// Text that is not a number or date in the expected form.
class EConvertError : public Exception { using Exception::Exception; };
// A variant operation the variant's content does not support.
class EVariantError : public Exception { using Exception::Exception; };
