#pragma once
// Private to the parts of the JSON layer (uSO.*.cpp): what more than one of them uses.
// Everyone else includes uSO.h.

#include "uSO.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>

namespace krd::so::detail {

inline constexpr unsigned ParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseIterativeFlag;

// Shortest text that reads back to the same double, '.' as separator.
inline int FormatDouble(double AValue, char *ABuffer)
{
    // "-0" would read back as the integer 0.
    if (AValue == 0 && std::signbit(AValue)) {
        std::memcpy(ABuffer, "-0.0", 4);
        return 4;
    }
    const auto result = std::to_chars(ABuffer, ABuffer + 32, AValue);
    return int(result.ptr - ABuffer);
}

// Empty, white space only, or "null" in any case.
inline bool IsNullText(const char *AText, size_t ALength)
{
    size_t b = 0, e = ALength;
    while (b < e && (AText[b] == ' ' || AText[b] == '\t' || AText[b] == '\r' || AText[b] == '\n'))
        ++b;
    while (e > b && (AText[e - 1] == ' ' || AText[e - 1] == '\t' || AText[e - 1] == '\r' || AText[e - 1] == '\n'))
        --e;
    if (b == e)
        return true;
    return e - b == 4 && (AText[b] | 0x20) == 'n' && (AText[b + 1] | 0x20) == 'u' && (AText[b + 2] | 0x20) == 'l'
        && (AText[b + 3] | 0x20) == 'l';
}

inline bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

[[noreturn]] void ThrowCast(const TJsonValue &AValue, const char *ATarget);

inline void CheckDeclared(const TBaseSerializableObject &AObject, const TClassInfo &AClass)
{
    if (typeid(AObject) != AClass.TypeInfo())
        throw Exception(QStringLiteral("A class derived from %1 lacks its KRD_SERIALIZABLE declaration (%2)")
                            .arg(AClass.ClassName(), QString::fromLatin1(typeid(AObject).name())));
}

#ifdef KRD_HAVE_SIMDJSON
// Walks a JSON text for the commas between the elements of its root array, so a long list
// can be parsed a piece at a time. It only tracks strings and nesting: each piece's parse
// checks the rest.
struct TScanState
{
    qint64 Depth;
    bool InString;
    bool Escaped;
};

class TRootArrayScan
{
public:
    TRootArrayScan(const char *AText, size_t ALength) : FText(AText), FLength(ALength) {}

    // Moves to the first comma between root elements at or after ATarget: true with Pos()
    // on it, false when the text ends first.
    bool NextBoundary(size_t ATarget);

    size_t Pos() const { return FPos; }
    void Skip() { ++FPos; }

private:
    const char *FText;
    size_t FLength;
    size_t FPos = 0;
    TScanState FState{0, false, false};
};
#endif

} // namespace krd::so::detail
