/*
 * Decodes the input as a job-progress message and, when it has the outline of a JSON object,
 * decodes its Base64 form too and compares both results member by member.
 */
#include "../FuzzTargets.h"

#include "Shared.JobProgress.h"

namespace krd::fuzz {

int JobProgress(const uint8_t *AData, size_t ASize)
{
    const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    const QString text = QString::fromUtf8(bytes);
    const std::optional<TJobProgressMessage> plain = TJobProgressMessage::Decode(text);
    // A JSON object text and its Base64 form are the same message.
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'))) {
        // The Base64 is made from the decoded text, not from the raw bytes: invalid UTF-8 has
        // already been replaced there, so both decodes start from the same characters.
        const std::optional<TJobProgressMessage> encoded =
            TJobProgressMessage::Decode(QString::fromLatin1(text.toUtf8().toBase64()));
        // Two refusals agree. Past this test both results are set or both are empty, so checking
        // plain alone is enough before reading encoded.
        if (plain.has_value() != encoded.has_value())
            Fail("job_progress", QStringLiteral("the Base64 form decodes differently: ") + text);
        else if (plain
                 && (plain->Error != encoded->Error || plain->WorkerID != encoded->WorkerID || plain->UBN != encoded->UBN
                     || plain->FileName != encoded->FileName || plain->Message != encoded->Message
                     || plain->Finished != encoded->Finished))
            Fail("job_progress", QStringLiteral("the Base64 form gives other members: ") + text);
    }
    return 0;
}

} // namespace krd::fuzz
