// The scan of a long list's text for the commas between its elements (the streamed
// reader parses such a list a run of elements at a time).

#include "uSO.Internal.h"

#ifdef KRD_HAVE_SIMDJSON

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace krd::so::detail;

namespace {

// One byte; true on a comma between root elements.
inline bool ScanStep(TScanState &AState, char AChar)
{
    // Inside a string only the end matters: brackets and commas there are plain text. Escaped
    // covers exactly one following character, so \" does not close the string while \\" does.
    if (AState.InString) {
        if (AState.Escaped)
            AState.Escaped = false;
        else if (AChar == '\\')
            AState.Escaped = true;
        else if (AChar == '"')
            AState.InString = false;
        return false;
    }
    switch (AChar) {
    case '"':
        AState.InString = true;
        break;
    // Objects and arrays share one counter; the kinds of brackets are not matched against each
    // other.
    case '{':
    case '[':
        ++AState.Depth;
        break;
    case '}':
    case ']':
        --AState.Depth;
        break;
    case ',':
        // Depth 1 means directly inside the root array: in [1,{"a":2,"b":3}] the first comma
        // counts, the second lies at depth 2 and does not.
        return AState.Depth == 1;
    default:
        break;
    }
    return false;
}

// Bits set few per block: counted one by one.
inline int SparseBitCount(quint64 ABits)
{
    int count = 0;
    // Each round clears the lowest set bit, so the loop runs once per bracket found: 1100 becomes
    // 1000, then 0, giving 2.
    for (; ABits; ABits &= ABits - 1)
        ++count;
    return count;
}

// The 64-byte blocks from APos while a whole one ends by AEnd: the bits of quotes, backslashes,
// opening and closing brackets ('[' and '{' differ by one bit, as do ']' and '}') of each,
// then the strings they open and close (each bit from an opening quote up to its closing one)
// and the nesting outside them. A block with a backslash goes byte by byte.
#define KRD_SCAN_BLOCKS(BLOCK_BITS, PREFIX_XOR, BIT_COUNT)                                          \
    while (APos + 64 <= AEnd) {                                                                     \
        const char *p = AText + APos;                                                               \
        quint64 quote, escape, open, close;                                                         \
        BLOCK_BITS                                                                                  \
        if (escape || AState.Escaped) {                                                             \
            for (const char *e = p + 64; p < e; ++p)                                                \
                ScanStep(AState, *p);                                                               \
        } else {                                                                                    \
            quint64 inside = PREFIX_XOR(quote);                                                     \
            if (AState.InString)                                                                    \
                inside = ~inside;                                                                   \
            AState.Depth += BIT_COUNT(open & ~inside) - BIT_COUNT(close & ~inside);                 \
            AState.InString = (inside >> 63) != 0;                                                  \
        }                                                                                           \
        APos += 64;                                                                                 \
    }                                                                                               \
    return APos;

// Bit i of the result is the parity of the bits 0 to i of ABits. Quotes at bits 2 and 5 give ones
// at bits 2, 3 and 4: the opening quote counts as inside, the closing one as outside.
inline quint64 PrefixXor(quint64 ABits)
{
    // Doubling the shift from 1 to 32 covers all 64 positions in six steps.
    for (int shift = 1; shift < 64; shift *= 2)
        ABits ^= ABits << shift;
    return ABits;
}

#if defined(__SSE2__)
// Returns the position after the last whole block, leaving fewer than 64 bytes before AEnd to the
// caller. Commas are not reported, only AState is brought up to date.
size_t ScanBlocks(const char *AText, size_t APos, size_t AEnd, TScanState &AState)
{
    KRD_SCAN_BLOCKS(
        {
            quote = escape = open = close = 0;
            for (int i = 0; i < 4; ++i) {
                // An unaligned load, since the scan can start at any byte of the text.
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
                // Setting bit 0x20 turns '[' (0x5B) into '{' (0x7B) and ']' (0x5D) into '}'
                // (0x7D), so one comparison finds both kinds. Quotes and backslashes are compared
                // unfolded.
                const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
                const int at = 16 * i;
                // Bit i of each mask stands for p[i]. The 16-bit result is widened to 64 bits
                // before the shift, which reaches 48 and would be undefined on an int.
                quote |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))))) << at;
                escape |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))))) << at;
                open |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{'))))) << at;
                close |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))))) << at;
            }
        },
        PrefixXor, SparseBitCount)
}
#else
size_t ScanBlocks(const char *AText, size_t APos, size_t AEnd, TScanState &AState)
{
    // The same contract without vector instructions: the result of ScanStep is dropped, and the
    // last 63 bytes stay for the caller.
    for (; APos + 64 <= AEnd; ++APos)
        ScanStep(AState, AText[APos]);
    return APos;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define KRD_SCAN_AVX2
// Compiled for AVX2, PCLMUL and POPCNT whatever the rest of the build targets, so it may run only
// after the processor check in NextBoundary.
__attribute__((target("avx2,pclmul,popcnt"))) size_t ScanBlocksAvx2(const char *AText, size_t APos, size_t AEnd,
                                                                     TScanState &AState)
{
    const auto prefixXor = [](quint64 ABits) __attribute__((target("avx2,pclmul,popcnt"))) {
        // A carry-less multiplication by all ones XORs together every left shift of ABits; its low
        // 64 bits equal the result of PrefixXor.
        return quint64(_mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_set_epi64x(0, qint64(ABits)), _mm_set1_epi8(char(0xFF)), 0)));
    };
    const auto count = [](quint64 ABits) __attribute__((target("avx2,pclmul,popcnt"))) { return int(_mm_popcnt_u64(ABits)); };
    KRD_SCAN_BLOCKS(
        {
            const auto bits = [](__m256i AEqual) __attribute__((target("avx2,pclmul,popcnt"))) {
                // The mask comes back as a signed int; without the cast to quint32 a match in byte
                // 31 would be sign-extended over the upper 32 bits.
                return quint64(quint32(_mm256_movemask_epi8(AEqual)));
            };
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
            const __m256i lowFolded = _mm256_or_si256(low, _mm256_set1_epi8(0x20));
            const __m256i highFolded = _mm256_or_si256(high, _mm256_set1_epi8(0x20));
            quote = bits(_mm256_cmpeq_epi8(low, _mm256_set1_epi8('"')))
                    | bits(_mm256_cmpeq_epi8(high, _mm256_set1_epi8('"'))) << 32;
            escape = bits(_mm256_cmpeq_epi8(low, _mm256_set1_epi8('\\')))
                     | bits(_mm256_cmpeq_epi8(high, _mm256_set1_epi8('\\'))) << 32;
            open = bits(_mm256_cmpeq_epi8(lowFolded, _mm256_set1_epi8('{')))
                   | bits(_mm256_cmpeq_epi8(highFolded, _mm256_set1_epi8('{'))) << 32;
            close = bits(_mm256_cmpeq_epi8(lowFolded, _mm256_set1_epi8('}')))
                    | bits(_mm256_cmpeq_epi8(highFolded, _mm256_set1_epi8('}'))) << 32;
        },
        prefixXor, count)
}
#endif
#undef KRD_SCAN_BLOCKS

} // namespace

namespace krd::so::detail {

// Moves to the first comma between root elements at or after ATarget and leaves FPos on it; false
// when the text ends first. The comma is not stepped over, so a following call needs a target
// beyond FPos or it finds the same one again.
bool TRootArrayScan::NextBoundary(size_t ATarget)
{
    // Whole blocks before the target only change the nesting: counted 64 bytes at a time.
    const size_t blockEnd = qMin(ATarget, FLength);
    // Blocks must end by the target, because a comma inside a block goes unreported. With FPos 0
    // and target 100, one block covers 0 to 63 and the loop below takes the rest.
    if (FPos + 64 <= blockEnd) {
#if defined(KRD_SCAN_AVX2)
        // Asked once per process; all three features are required, as the function is compiled for
        // all of them.
        static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul")
                                 && __builtin_cpu_supports("popcnt");
        FPos = avx2 ? ScanBlocksAvx2(FText, FPos, blockEnd, FState) : ScanBlocks(FText, FPos, blockEnd, FState);
#else
        FPos = ScanBlocks(FText, FPos, blockEnd, FState);
#endif
    }
    // ScanStep has to come first in the condition: it must see every byte, also those before
    // ATarget, to keep strings and nesting right.
    for (; FPos < FLength; ++FPos)
        if (ScanStep(FState, FText[FPos]) && FPos >= ATarget)
            return true;
    return false;
}

} // namespace krd::so::detail

#endif
