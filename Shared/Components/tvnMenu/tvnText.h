#pragma once
// Small arithmetic and text rules of the platform that the components follow.

#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>

namespace tvn {

// Equal ignoring the case of the ASCII letters a..z only.
inline bool SameTextAscii(const QString &A, const QString &B)
{
    if (A.size() != B.size())
        return false;
    for (qsizetype i = 0; i < A.size(); ++i) {
        char16_t a = A.at(i).unicode();
        char16_t b = B.at(i).unicode();
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b + 32);
        if (a != b)
            return false;
    }
    return true;
}

// The platform's Round: to the nearest integer, a half to the even neighbour.
inline int RoundEven(double AValue)
{
    return int(std::nearbyint(AValue));
}

// The system's multiply-divide: A * B / C in 64 bits, a half rounded away from zero;
// -1 for C = 0.
inline int MulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    const qint64 num = qint64(A) * qint64(B);
    const qint64 den = C;
    const bool negative = (num < 0) != (den < 0);
    const qint64 an = std::llabs(num);
    const qint64 ad = std::llabs(den);
    const qint64 q = (an + ad / 2) / ad;
    return int(negative ? -q : q);
}

} // namespace tvn
