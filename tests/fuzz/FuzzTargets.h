#pragma once
// Fuzz targets over the readers and writers that take text from outside. Each target takes
// one input and returns 0; a broken property calls Fail, which aborts under libFuzzer and
// records a test failure when the corpora replay as ordinary tests.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace krd::fuzz {

using TTargetFunc = int (*)(const uint8_t *AData, size_t ASize);

struct TTarget
{
    const char *Name;   // also the folder of its corpus
    TTargetFunc Run;
};

// Every payload class's reader on the input as a JSON object; what reads is written, read
// back and written again to the same text.
int PayloadReader(const uint8_t *AData, size_t ASize);
// The job-progress decoder on the input, and on its Base64 form.
int JobProgress(const uint8_t *AData, size_t ASize);
// The multipart writer driven by the input: the body parses back into the parts written.
int MultipartWriter(const uint8_t *AData, size_t ASize);
// The date-time reader on the input in each format; what reads is written in each behaviour
// and read back to the same value.
int DateTimeRoundTrip(const uint8_t *AData, size_t ASize);

const std::vector<TTarget> &Targets();

// Defined by the fuzzer's entry (abort) and by the replay test (a test failure).
void Fail(const char *ATarget, const QString &AWhat);

// Process-wide set-up shared by all targets (payload classes registered, settings).
void Initialize();

} // namespace krd::fuzz
