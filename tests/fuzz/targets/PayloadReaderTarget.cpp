/*
 * Tries the input as a JSON object on every registered payload class, under two date-time
 * behaviours. An object that reads is written, read into a second object and written again, and
 * the two texts must be equal. Input that does not parse, or that a class refuses, is no failure;
 * once a class has written its own text, however, it must be able to read it.
 */
#include "../FuzzTargets.h"

#include "uRestObjects.Registry.h"
#include "uSO.h"

namespace krd::fuzz {

namespace {

// Reads one object of AClass from a JSON object the way the generic object reader does;
// nullptr when the read fails.
std::unique_ptr<TSerializableObject> Read(const TClassInfo &AClass, const TJsonValue &AJson)
{
    std::unique_ptr<TSerializableObject> object = AClass.CreateInstance();
    if (!object)
        return nullptr;
    try {
        // The hooks enclose the member reading, and a throw from any of the three steps discards
        // the half-filled object.
        object->DoBeforeDeserialize();
        Deserialize::DoProcessJSon(object.get(), AJson, false);
        object->DoAfterDeserialize(AJson);
        return object;
    } catch (const Exception &) {
        return nullptr;
    }
}

} // namespace

int PayloadReader(const uint8_t *AData, size_t ASize)
{
    const QByteArray text(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    TJsonDocument document;
    const TJsonValue *root = nullptr;
    try {
        root = Deserialize::ParseObjectText(text, document);
    } catch (const Exception &) {
        return 0;
    }
    if (!root)
        return 0;
    // The behaviour is a process-wide setting, so it is put back at the end for whatever runs next
    // in the same process.
    const TJsonDateTimeBehavior former = JsonDefaultDateTimeBehavior;
    for (const TClassInfo *info : RegisteredPayloadClasses()) {
        for (TJsonDateTimeBehavior behavior : {dtbNoTZ, dtbNormal}) {
            JsonDefaultDateTimeBehavior = behavior;
            std::unique_ptr<TSerializableObject> first = Read(*info, *root);
            // This leaves the behaviour loop, so a class that refuses the input is not tried with
            // the remaining behaviour.
            if (!first)
                break;
            // What the writer writes, the reader reads back, to the same text.
            QByteArray written;
            try {
                written = Serialize::ToJsonUtf8(first.get());
            } catch (const Exception &e) {
                Fail("payload_reader", info->ClassName() + QStringLiteral(": writing what was read failed: ") + e.Message());
                continue;
            }
            TJsonDocument again;
            const TJsonValue *againRoot = Deserialize::ParseObjectText(written, again);
            // Text that no longer parses as an object and text the class refuses both end up as
            // nullptr and are reported alike.
            std::unique_ptr<TSerializableObject> second = againRoot ? Read(*info, *againRoot) : nullptr;
            if (!second) {
                Fail("payload_reader", info->ClassName() + QStringLiteral(": its own text does not read back: ")
                                           + QString::fromUtf8(written));
                continue;
            }
            const QByteArray rewritten = Serialize::ToJsonUtf8(second.get());
            // The comparison is with the first written text, not with the input, which may differ
            // in spacing, order or unknown members.
            if (rewritten != written)
                Fail("payload_reader", info->ClassName() + QStringLiteral(": written differently after reading back:\n")
                                           + QString::fromUtf8(written) + QStringLiteral("\n")
                                           + QString::fromUtf8(rewritten));
        }
    }
    JsonDefaultDateTimeBehavior = former;
    return 0;
}

} // namespace krd::fuzz
