#pragma once
// The progress messages that long server jobs publish on their push channel. A message is a
// JSON object, or the Base64 form of the UTF-8 bytes of one when it does not begin with "{"
// and end with "}". Every member is optional.
//
//   void TfrmFarms::Progress(const QString &AChannel, const QString &AText)
//   {
//       const std::optional<TJobProgressMessage> message = TJobProgressMessage::Decode(AText);
//       if (!message)
//           return;   // not a progress message
//       ...
//   }

#include <QString>

#include <optional>

class TJobProgressMessage
{
public:
    QString Error;        // "error": not empty when the job failed
    QString WorkerID;     // "workerid": "{8-4-4-4-12}", as the start request answered it
    QString UBN;          // "ubn"
    QString FileName;     // "file"
    QString Message;      // "message"
    bool Finished = false;  // "finished": true on the job's last message

    // Nothing for a text that is neither a JSON object nor the Base64 form of one. Members of
    // another type than expected read as their defaults.
    static std::optional<TJobProgressMessage> Decode(const QString &AText);
};
