// The streamed reader: parser events straight into the objects, without a tree of the text.

#include "uSO.TreeReader.h"

#include "uSO.ReadChecks.h"

#include <rapidjson/reader.h>

#ifdef KRD_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include <array>
#include <cmath>
#include <cstring>
#include <forward_list>
#include <numeric>
#include <string>
#include <string_view>

using namespace krd::so::detail;

namespace {

// The first character that is not JSON white space ('\0' when there is none).
char FirstNonBlank(const char *AText, size_t ALength)
{
    for (size_t i = 0; i < ALength; ++i)
        if (AText[i] != ' ' && AText[i] != '\t' && AText[i] != '\r' && AText[i] != '\n')
            return AText[i];
    return '\0';
}

// Builds one JSON value from parser events (the strings stay in the parsed text). Reused:
// its first block of memory is its own, so small values cost no allocation.
class TValueBuilder
{
public:
    TValueBuilder() : FAllocator(FBuffer, sizeof(FBuffer)) {}

    void Reset()
    {
        FValues.clear();
        FStarts.clear();
        FAllocator.Clear();
    }
    void Put(TJsonValue &&AValue) { FValues.push_back(std::move(AValue)); }
    void PutString(const char *AText, rapidjson::SizeType ALength)
    {
        FValues.emplace_back(rapidjson::StringRef(AText, ALength));
    }
    void Start() { FStarts.push_back(FValues.size()); }
    void EndArray()
    {
        const size_t first = FStarts.back();
        FStarts.pop_back();
        TJsonValue array(rapidjson::kArrayType);
        array.Reserve(rapidjson::SizeType(FValues.size() - first), FAllocator);
        for (size_t i = first; i < FValues.size(); ++i)
            array.PushBack(FValues[i], FAllocator);
        FValues.resize(first);
        FValues.push_back(std::move(array));
    }
    void EndObject()
    {
        const size_t first = FStarts.back();
        FStarts.pop_back();
        TJsonValue object(rapidjson::kObjectType);
        for (size_t i = first; i + 1 < FValues.size(); i += 2)
            object.AddMember(FValues[i], FValues[i + 1], FAllocator);
        FValues.resize(first);
        FValues.push_back(std::move(object));
    }
    const TJsonValue &Result() const { return FValues.back(); }

private:
    char FBuffer[4096];
    TJsonAllocator FAllocator;
    std::vector<TJsonValue> FValues;
    std::vector<size_t> FStarts;
};

// Reads straight from the parser's events into the objects, without a tree of the whole
// text. It handles the usual shapes (nested objects that name their class first, arrays of
// objects, scalars); any other value of a member is gathered into a small tree and read by
// TObjectReader, so every rule stays the one place it is written. Anything unusual at the
// top, and every failure, makes Read return false: the caller then reads the text again
// through the tree, which gives the errors and results it always gave.
class TStreamReader
{
public:
    using Ch = char;

    TStreamReader(bool AIgnoreMissing)
        : FTree(AIgnoreMissing), FClassNameKey(FTree.ClassNameKey()), FClassNameKeyLength(std::strlen(FClassNameKey))
    {
        FTree.ShareRepeatedTexts();
    }

    // The text's root object into AObject (which the caller discards on failure).
    bool ReadObject(const char *AText, size_t ALength, TSerializableObject &AObject)
    {
        FRootObject = &AObject;
        return Run(AText, ALength);
    }

    // The text's root array into AItems: each element a new AElementClass with its
    // DoBeforeDeserialize run, a null element one as created.
    bool ReadList(const char *AText, size_t ALength, const TClassInfo &AElementClass,
                  std::vector<std::unique_ptr<TSerializableObject>> &AItems)
    {
        FListClass = &AElementClass;
        FListItems = &AItems;
        return Run(AText, ALength);
    }

    // Handler events.
    bool Null() { return Scalar(TJsonValue()); }
    bool Bool(bool b) { return Scalar(TJsonValue(b)); }
    bool Int(int i) { return Scalar(TJsonValue(i)); }
    bool Uint(unsigned i) { return Scalar(TJsonValue(i)); }
    bool Int64(int64_t i) { return Scalar(TJsonValue(i)); }
    bool Uint64(uint64_t i) { return Scalar(TJsonValue(i)); }
    bool Double(double d) { return Scalar(TJsonValue(d)); }
    bool RawNumber(const char *, rapidjson::SizeType, bool) { return false; }
    bool String(const char *AText, rapidjson::SizeType ALength, bool)
    {
        if (FMode == mNormal && FPending != pNone && FPendingSawClassName)
            return PendingClassName(AText, ALength);
        return Scalar(TJsonValue(rapidjson::StringRef(AText, ALength)), AText, ALength);
    }
    bool Key(const char *AText, rapidjson::SizeType ALength, bool)
    {
        if (FMode == mSkip)
            return true;
        if (FMode == mCapture) {
            FCapture.PutString(AText, ALength);
            return true;
        }
        if (FPending != pNone) {
            if (!FPendingSawClassName && std::string_view(AText, ALength) == FClassNameKey) {
                FPendingSawClassName = true;
                return true;
            }
            StartPendingCapture();
            FCapture.PutString(AText, ALength);
            return true;
        }
        if (FFrames.empty() || FFrames.back().Kind != TFrame::fkObject)
            return false;
        TFrame &frame = FFrames.back();
        const std::vector<std::string_view> &keys = frame.Cache->Keys();
        // The objects of a list mostly give their keys in one order: first try the member
        // that followed the last one in the object before.
        const qint32 guess = frame.Layout->Successor[frame.Next];
        if (guess >= 0 && keys[size_t(guess)].size() == ALength && SameShortText(keys[size_t(guess)].data(), AText, ALength)) {
            frame.Field = guess;
        } else if (ALength == FClassNameKeyLength && SameShortText(FClassNameKey, AText, ALength)) {
            frame.Field = frame.Layout->ClassNameField;
        } else {
            // Keys mostly come in table order (some left out): try the next few.
            frame.Field = -1;
            for (size_t i = frame.Next, e = qMin(keys.size(), frame.Next + 8); i < e; ++i) {
                if (keys[i].size() == ALength && SameShortText(keys[i].data(), AText, ALength)
                    && !Field(frame, int(i)).IsShadowed()) {
                    frame.Field = int(i);
                    break;
                }
            }
            // The first member with the key is the one that counts.
            if (frame.Field < 0)
                frame.Field = frame.Cache->IndexOfKey(std::string_view(AText, ALength));
            if (frame.Field >= 0)
                frame.Layout->Successor[frame.Next] = frame.Field;
        }
        if (frame.Field >= 0) {
            frame.Next = size_t(frame.Field) + 1;
            // A key given twice: the first one counts.
            quint8 &seen = FSeen[frame.SeenOffset + size_t(frame.Field)];
            if (seen)
                frame.Field = -1;
            else
                for (int i = frame.Field; i >= 0; i = frame.Cache->NextWithSameKey(i))
                    FSeen[frame.SeenOffset + size_t(i)] = 1;
        }
        return true;
    }
    // Deeper nesting than payloads have stops the read (the tree's way reads it): RapidJSON's
    // reader recurses once per level.
    bool StartObject() { return ++FNesting <= MaxNesting && Start(true); }
    bool StartArray() { return ++FNesting <= MaxNesting && Start(false); }
    bool EndObject(rapidjson::SizeType ACount)
    {
        --FNesting;
        return End(true, ACount);
    }
    bool EndArray(rapidjson::SizeType ACount)
    {
        --FNesting;
        return End(false, ACount);
    }

private:
    enum TMode : quint8 { mNormal, mSkip, mCapture };
    // A nested object has begun and its class is not chosen yet: for a member or an element.
    enum TPending : quint8 { pNone, pMember, pElement };

    struct TLayout;

    struct TFrame
    {
        enum TKind : quint8 { fkObject, fkObjectArray, fkList };
        TKind Kind = fkObject;
        TBaseSerializableObject *Object = nullptr;
        std::unique_ptr<TSerializableObject> Owned;   // a new object not stored yet
        const TRttiFieldCache *Cache = nullptr;
        TLayout *Layout = nullptr;
        const ptrdiff_t *Offsets = nullptr;            // of the members, in Cache's order
        const std::vector<qint32> *Resets = nullptr;   // the members reset when left out
        size_t SeenOffset = 0;
        int Field = -1;                                // the member of the current key
        size_t Next = 0;                               // the member expected next
        // Where a finished object goes: a member of the frame below (ParentField) or the
        // items of the array frame below.
        const TRttiCachedField *ParentField = nullptr;
        // Arrays of objects.
        const TRttiCachedField *ArrayField = nullptr;
        std::vector<std::unique_ptr<TSerializableObject>> Items;
    };

#ifdef KRD_HAVE_SIMDJSON
    // simdjson's parse, then its tree handed over as the events RapidJSON's reader gives
    // (numbers by the same constructors, so they read alike). Text it refuses goes to
    // RapidJSON's reader, which decides as the tree's parse does.
    bool Feed(simdjson::dom::element AValue)
    {
        using simdjson::dom::element_type;
        switch (AValue.type()) {
        case element_type::ARRAY: {
            if (!StartArray())
                return false;
            rapidjson::SizeType count = 0;
            for (simdjson::dom::element element : simdjson::dom::array(AValue)) {
                if (!Feed(element))
                    return false;
                ++count;
            }
            return EndArray(count);
        }
        case element_type::OBJECT: {
            if (!StartObject())
                return false;
            rapidjson::SizeType count = 0;
            for (simdjson::dom::key_value_pair member : simdjson::dom::object(AValue)) {
                if (!Key(member.key.data(), rapidjson::SizeType(member.key.size()), false) || !Feed(member.value))
                    return false;
                ++count;
            }
            return EndObject(count);
        }
        case element_type::INT64:
            return Int64(AValue.get_int64().value_unsafe());
        case element_type::UINT64:
            return Uint64(AValue.get_uint64().value_unsafe());
        case element_type::DOUBLE: {
            const double value = AValue.get_double().value_unsafe();
            if (value == 0 && std::signbit(value))
                return false;   // "-0" is an integer to RapidJSON
            return Double(value);
        }
        case element_type::STRING: {
            const std::string_view text = AValue.get_string().value_unsafe();
            return String(text.data(), rapidjson::SizeType(text.size()), false);
        }
        case element_type::BOOL:
            return Bool(AValue.get_bool().value_unsafe());
        case element_type::NULL_VALUE:
            return Null();
        }
        return false;
    }

    // simdjson's tree takes about 14 times its text. The parser kept per thread reads texts up
    // to KeptLimit, so what it keeps between reads stays near 2 MB; texts up to FastParserLimit
    // get a parser of their own, given back at once (at most about 15 MB while it reads). A
    // larger text goes to RapidJSON's reader, which needs one copy of the text beside the
    // objects read.
    static constexpr size_t KeptLimit = 128 * 1024;
    static constexpr size_t FastParserLimit = 1024 * 1024;

    // A list too long for the kept parser is parsed a run of elements at a time, each run
    // wrapped in brackets of its own: the kept parser serves every run, and a run's strings
    // are used up before the next is parsed (what is kept of a text is copied).
    static constexpr size_t RunTarget = KeptLimit / 2;

    bool RunSimdjsonPieces(const char *AText, size_t ALength, simdjson::dom::parser &AKept, std::vector<char> &AKeptBuffer)
    {
        if (AKept.capacity() < KeptLimit && AKept.allocate(KeptLimit) != simdjson::SUCCESS)
            return false;
        std::unique_ptr<simdjson::dom::parser> ownParser;
        std::vector<char> ownBuffer;
        TRootArrayScan scan(AText, ALength);
        if (!StartArray())
            return false;
        rapidjson::SizeType count = 0;
        size_t start = 0;
        for (bool first = true;; first = false) {
            const bool more = scan.NextBoundary(start + RunTarget);
            const size_t end = more ? scan.Pos() : ALength;
            // The first run holds the root's own opening bracket, the last its closing one.
            const size_t length = (first ? 0 : 1) + (end - start) + (more ? 1 : 0);
            simdjson::dom::parser *parser = &AKept;
            std::vector<char> *buffer = &AKeptBuffer;
            if (length > KeptLimit) {
                // An element longer than a run: a parser of its own, given back at once.
                if (length > FastParserLimit)
                    return false;
                ownParser = std::make_unique<simdjson::dom::parser>();
                parser = ownParser.get();
                buffer = &ownBuffer;
            }
            if (buffer->size() < length + simdjson::SIMDJSON_PADDING)
                buffer->resize(length + simdjson::SIMDJSON_PADDING);
            char *out = buffer->data();
            if (!first)
                *out++ = '[';
            std::memcpy(out, AText + start, end - start);
            out += end - start;
            if (more)
                *out++ = ']';
            std::memset(out, 0, simdjson::SIMDJSON_PADDING);
            simdjson::dom::element root;
            simdjson::dom::array elements;
            if (parser->parse(reinterpret_cast<const uint8_t *>(buffer->data()), length, false).get(root) != simdjson::SUCCESS
                || root.get_array().get(elements) != simdjson::SUCCESS)
                return false;
            // "[]" between two commas is no element: the text is not a list.
            if (elements.begin() == elements.end())
                return false;
            for (simdjson::dom::element element : elements) {
                if (!Feed(element))
                    return false;
                ++count;
            }
            ownParser.reset();
            ownBuffer = std::vector<char>();
            if (!more)
                break;
            scan.Skip();
            start = scan.Pos();
        }
        return EndArray(count) && FDone;
    }

    bool RunSimdjson(const char *AText, size_t ALength)
    {
        // The text is copied into a buffer with the zeroed tail the parser reads past the end.
        thread_local simdjson::dom::parser keptParser;
        thread_local std::vector<char> keptBuffer;
        thread_local bool keptInUse = false;   // a hook may read JSON while its object is read
        std::unique_ptr<simdjson::dom::parser> ownParser;
        std::vector<char> ownBuffer;
        simdjson::dom::parser *parser = &keptParser;
        std::vector<char> *buffer = &keptBuffer;
        const bool useKept = ALength <= KeptLimit && !keptInUse;
        struct TInUse
        {
            bool &Flag;
            const bool Set;
            ~TInUse()
            {
                if (Set)
                    Flag = false;
            }
        } inUse{keptInUse, useKept};
        if (!useKept && FListItems && !keptInUse && FirstNonBlank(AText, ALength) == '[') {
            keptInUse = true;
            TInUse pieces{keptInUse, true};
            try {
                return RunSimdjsonPieces(AText, ALength, keptParser, keptBuffer);
            } catch (...) {
                return false;
            }
        }
        if (!useKept && ALength > FastParserLimit)
            return false;
        if (useKept) {
            keptInUse = true;
        } else {
            ownParser = std::make_unique<simdjson::dom::parser>();
            parser = ownParser.get();
            buffer = &ownBuffer;
        }
        if (buffer->size() < ALength + simdjson::SIMDJSON_PADDING)
            buffer->resize(ALength + simdjson::SIMDJSON_PADDING);
        std::memcpy(buffer->data(), AText, ALength);
        std::memset(buffer->data() + ALength, 0, simdjson::SIMDJSON_PADDING);
        simdjson::dom::element root;
        if (parser->parse(reinterpret_cast<const uint8_t *>(buffer->data()), ALength, false).get(root)
            != simdjson::SUCCESS)
            return false;
        try {
            return Feed(root) && FDone;
        } catch (...) {
            return false;
        }
    }
#endif

    // Drops what a failed attempt left, for the next one.
    void Restart()
    {
        FFrames.clear();
        FSeen.clear();
        FMode = mNormal;
        FDepth = 0;
        FPending = pNone;
        FPendingSawClassName = false;
        FDone = false;
        FNesting = 0;
        if (FListItems)
            FListItems->clear();
    }

    bool Run(const char *AText, size_t ALength)
    {
        // A byte order mark is passed over as the tree's parse does.
        size_t skip = 0;
        for (const unsigned char mark : {0xEFu, 0xBBu, 0xBFu})
            if (skip < ALength && static_cast<unsigned char>(AText[skip]) == mark)
                ++skip;
#ifdef KRD_HAVE_SIMDJSON
        if (JsonFastParser && (ALength - skip <= FastParserLimit || FListItems)) {
            if (RunSimdjson(AText + skip, ALength - skip))
                return true;
            // An object filled in part cannot be taken back: the caller starts again with a new one.
            if (FRootObject)
                return false;
            Restart();
        }
#endif
        return RunRapidJson(AText + skip, ALength - skip);
    }

    bool RunRapidJson(const char *AText, size_t ALength)
    {
        // Parsed in place in a copy: strings need no copy of their own and stay valid to the end.
        FText.reset(new char[ALength + 1]);
        std::memcpy(FText.get(), AText, ALength);
        FText[ALength] = '\0';
        rapidjson::Reader reader;
        rapidjson::InsituStringStream stream(FText.get());
        try {
            // The recursive parse, faster than the iterative one; the handler bounds its depth.
            constexpr unsigned flags = (ParseFlags & ~unsigned(rapidjson::kParseIterativeFlag)) | rapidjson::kParseInsituFlag;
            const rapidjson::ParseResult result = reader.Parse<flags>(stream, *this);
            return !result.IsError() && FDone;
        } catch (...) {
            return false;
        }
    }

    const TRttiCachedField &Field(const TFrame &AFrame, int AIndex) const
    {
        return AFrame.Cache->SerializableFields()[size_t(AIndex)];
    }

    // Where each member lies from the start of an object of the class: the same in every
    // object of one class (the cache is the object's exact class), so a list asks each
    // member's accessor once instead of once per object.
    struct TLayout
    {
        const TRttiFieldCache *Cache = nullptr;
        std::vector<ptrdiff_t> Offsets;
        // The members that a new object of the class does not hold at their reset values:
        // only these need a reset when the text leaves them out. Known once such an object
        // has been seen.
        std::vector<qint32> FreshResets;
        bool FreshKnown = false;
        std::vector<qint32> AllMembers;   // what any other object resets
        // After the member before (slot 0: at the start), the member whose key came next
        // last time, or -1.
        std::vector<qint32> Successor;
        int ClassNameField = -1;   // the member keyed as the class name, if any
    };

    TLayout &Layout(const TRttiFieldCache &ACache, TBaseSerializableObject &AObject)
    {
        for (TLayout &layout : FLayouts)
            if (layout.Cache == &ACache)
                return layout;
        // Kept in a list whose elements never move: frames point into them.
        TLayout &layout = FLayouts.emplace_front();
        layout.Cache = &ACache;
        layout.Offsets.reserve(ACache.SerializableFields().size());
        for (const TRttiCachedField &field : ACache.SerializableFields())
            layout.Offsets.push_back(static_cast<char *>(field.Address(&AObject)) - reinterpret_cast<char *>(&AObject));
        layout.AllMembers.resize(ACache.SerializableFields().size());
        std::iota(layout.AllMembers.begin(), layout.AllMembers.end(), 0);
        layout.Successor.assign(ACache.SerializableFields().size() + 1, -1);
        layout.ClassNameField = ACache.IndexOfKey(std::string_view(FClassNameKey, FClassNameKeyLength));
        return layout;
    }

    // Taken from the first new object of the class in this read, before anything is read
    // into it: objects are built alike, so it holds for the others. A class with a
    // DoBeforeDeserialize of its own may set members per object and is not trusted.
    const std::vector<qint32> &FreshResets(TLayout &ALayout, TBaseSerializableObject &AObject, const TClassInfo &AClass)
    {
        if (AClass.OverridesBeforeDeserialize())
            return ALayout.AllMembers;
        if (!ALayout.FreshKnown) {
            const std::vector<TRttiCachedField> &fields = ALayout.Cache->SerializableFields();
            for (size_t i = 0; i < fields.size(); ++i)
                if (!TObjectReader::IsResetState(fields[i], reinterpret_cast<const char *>(&AObject) + ALayout.Offsets[i]))
                    ALayout.FreshResets.push_back(qint32(i));
            ALayout.FreshKnown = true;
        }
        return ALayout.FreshResets;
    }

    void *MemberAddress(const TFrame &AFrame, int AIndex) const
    {
        return reinterpret_cast<char *>(AFrame.Object) + AFrame.Offsets[AIndex];
    }

    // AFresh: the object was made by this read and nothing is read into it yet.
    void PushObject(TBaseSerializableObject &AObject, std::unique_ptr<TSerializableObject> AOwned,
                    const TRttiCachedField *AParentField, bool AFresh)
    {
        const TClassInfo &classInfo = AObject.ClassType();
        CheckDeclared(AObject, classInfo);
        TFrame &frame = FFrames.emplace_back();
        frame.Kind = TFrame::fkObject;
        frame.Object = &AObject;
        frame.Owned = std::move(AOwned);
        frame.Cache = &TRttiCacheList::GetFieldCache(classInfo);
        TLayout &layout = Layout(*frame.Cache, AObject);
        frame.Layout = &layout;
        frame.Offsets = layout.Offsets.data();
        frame.Resets = AFresh ? &FreshResets(layout, AObject, classInfo) : &layout.AllMembers;
        frame.SeenOffset = FSeen.size();
        frame.ParentField = AParentField;
        FSeen.resize(FSeen.size() + frame.Cache->SerializableFields().size(), 0);
    }

    // A value of the current key that TObjectReader reads (every field that has the key).
    void ReadCurrent(const TJsonValue &AValue)
    {
        TFrame &frame = FFrames.back();
        for (int i = frame.Field; i >= 0; i = frame.Cache->NextWithSameKey(i))
            FTree.ReadMemberAt(Field(frame, i), MemberAddress(frame, i), &AValue);
        frame.Field = -1;
    }

    bool Scalar(const TJsonValue &AValue, const char *AText = nullptr, rapidjson::SizeType ALength = 0)
    {
        switch (FMode) {
        case mSkip:
            if (FDepth == 0)
                FMode = mNormal;
            return true;
        case mCapture:
            if (AValue.IsString())
                FCapture.PutString(AText, ALength);
            else
                FCapture.Put(TJsonValue(AValue, FScratchAllocator));
            if (FDepth == 0)
                FinishCapture();
            return true;
        case mNormal:
            break;
        }
        if (FPending != pNone) {
            StartPendingCapture();
            return Scalar(AValue, AText, ALength);
        }
        if (FFrames.empty())
            return false;   // a bare scalar at the top
        TFrame &frame = FFrames.back();
        switch (frame.Kind) {
        case TFrame::fkObject:
            if (frame.Field >= 0)
                ReadCurrent(AValue);
            return true;
        case TFrame::fkList:
            if (!AValue.IsNull())
                return false;
            FListItems->push_back(FListClass->CreateInstance());
            return FListItems->back() != nullptr;
        case TFrame::fkObjectArray:
            return false;   // an element that is not an object
        }
        return false;
    }

    bool Start(bool AObject)
    {
        if (FMode != mNormal) {
            ++FDepth;
            if (FMode == mCapture)
                FCapture.Start();
            return true;
        }
        if (FPending != pNone) {
            StartPendingCapture();
            return Start(AObject);
        }
        if (FFrames.empty()) {
            if (FDone)
                return false;
            if (AObject && FRootObject) {
                PushObject(*FRootObject, nullptr, nullptr, false);
                return true;
            }
            if (!AObject && FListClass) {
                FFrames.emplace_back().Kind = TFrame::fkList;
                return true;
            }
            return false;
        }
        TFrame &frame = FFrames.back();
        switch (frame.Kind) {
        case TFrame::fkList: {
            if (!AObject)
                return false;
            std::unique_ptr<TSerializableObject> item = FListClass->CreateInstance();
            if (!item)
                return false;
            item->DoBeforeDeserialize();
            TSerializableObject &object = *item;
            PushObject(object, std::move(item), nullptr, true);
            return true;
        }
        case TFrame::fkObjectArray:
            if (!AObject)
                return false;
            FPending = pElement;
            FPendingSawClassName = false;
            return true;
        case TFrame::fkObject:
            break;
        }
        if (frame.Field < 0) {
            FMode = mSkip;
            FDepth = 1;
            return true;
        }
        const TRttiCachedField &field = Field(frame, frame.Field);
        const bool single = frame.Cache->NextWithSameKey(frame.Field) < 0;
        if (single && AObject && field.ValueType() == rftClass) {
            FPending = pMember;
            FPendingSawClassName = false;
            return true;
        }
        if (single && !AObject && field.ValueType() == rftDynArray && field.RttiField().ElementType == rftClass) {
            field.RttiField().ArrayClear(field.Address(frame.Object));
            frame.Field = -1;
            TFrame &array = FFrames.emplace_back();
            array.Kind = TFrame::fkObjectArray;
            array.ArrayField = &field;
            return true;
        }
        BeginCapture(ctMember);
        return Start(AObject);
    }

    bool End(bool AObject, rapidjson::SizeType ACount)
    {
        if (FMode != mNormal) {
            --FDepth;
            if (FMode == mCapture) {
                if (AObject)
                    FCapture.EndObject();
                else
                    FCapture.EndArray();
                if (FDepth == 0)
                    FinishCapture();
            } else if (FDepth == 0) {
                FMode = mNormal;
            }
            return true;
        }
        if (FPending != pNone) {   // "{}": read through the tree
            StartPendingCapture();
            return End(AObject, ACount);
        }
        if (FFrames.empty())
            return false;
        TFrame &frame = FFrames.back();
        if (frame.Kind == TFrame::fkObject) {
            // Members the text left out: reset, or kept while missing members are ignored.
            const std::vector<TRttiCachedField> &fields = frame.Cache->SerializableFields();
            const quint8 *seen = FSeen.data() + frame.SeenOffset;
            for (const qint32 i : *frame.Resets)
                if (!seen[i])
                    FTree.ReadMemberAt(fields[size_t(i)], MemberAddress(frame, i), nullptr);
            FSeen.resize(frame.SeenOffset);
            std::unique_ptr<TSerializableObject> owned = std::move(frame.Owned);
            const TRttiCachedField *parentField = frame.ParentField;
            FFrames.pop_back();
            if (FFrames.empty()) {
                FDone = true;
                return true;
            }
            TFrame &below = FFrames.back();
            if (below.Kind == TFrame::fkList)
                FListItems->push_back(std::move(owned));
            else if (below.Kind == TFrame::fkObjectArray)
                below.Items.push_back(std::move(owned));
            else
                parentField->RttiField().SetObject(parentField->Address(below.Object), std::move(owned));
            return true;
        }
        if (frame.Kind == TFrame::fkObjectArray) {
            const TRttiCachedField &field = *frame.ArrayField;
            std::vector<std::unique_ptr<TSerializableObject>> items = std::move(frame.Items);
            FFrames.pop_back();
            field.RttiField().ArrayStoreObjects(field.Address(FFrames.back().Object), std::move(items));
            return true;
        }
        FFrames.pop_back();   // the list
        FDone = true;
        return true;
    }

    // The pending object's first member was its class name.
    // The class a nested object's class name chooses, remembered for the next objects of the
    // list: they mostly name the same few classes.
    const TClassInfo &ChosenClass(const TClassInfo &ADeclared, TPending AKind, std::string_view AName)
    {
        for (const TClassChoice &choice : FClassChoices)
            if (choice.Declared == &ADeclared && choice.Kind == AKind && choice.Name == AName)
                return *choice.Chosen;
        const TClassInfo &chosen = AKind == pMember ? TObjectReader::MemberClass(ADeclared, AName)
                                                    : TObjectReader::ElementClass(ADeclared, AName);
        TClassChoice &choice = FClassChoices[FNextClassChoice++ % FClassChoices.size()];
        choice.Declared = &ADeclared;
        choice.Kind = AKind;
        choice.Name.assign(AName);
        choice.Chosen = &chosen;
        return chosen;
    }

    bool PendingClassName(const char *AText, rapidjson::SizeType ALength)
    {
        const std::string_view name(AText, ALength);
        const TPending pending = FPending;
        FPending = pNone;
        TFrame &frame = FFrames.back();
        if (pending == pMember) {
            const TRttiCachedField &field = Field(frame, frame.Field);
            const TMemberAccessor &accessor = field.RttiField();
            void *address = field.Address(frame.Object);
            accessor.SetObject(address, nullptr);
            const TClassInfo &declared = *accessor.DeclaredClass();
            std::unique_ptr<TSerializableObject> object = TObjectReader::Create(ChosenClass(declared, pMember, name), declared);
            frame.Field = -1;
            TSerializableObject &target = *object;
            PushObject(target, std::move(object), &field, true);
        } else {
            const TClassInfo &declared = *frame.ArrayField->RttiField().DeclaredClass();
            std::unique_ptr<TSerializableObject> object = TObjectReader::Create(ChosenClass(declared, pElement, name), declared);
            TSerializableObject &target = *object;
            PushObject(target, std::move(object), nullptr, true);
        }
        // The class name may be a member too.
        return Key(FClassNameKey, rapidjson::SizeType(FClassNameKeyLength), true)
            && String(AText, ALength, true);
    }

    enum TCaptureTarget : quint8 { ctMember, ctElement };

    void BeginCapture(TCaptureTarget ATarget)
    {
        FMode = mCapture;
        FDepth = 0;
        FCaptureTarget = ATarget;
        FCapture.Reset();
    }

    // The pending object goes through the tree after all: replay what was taken.
    void StartPendingCapture()
    {
        BeginCapture(FPending == pMember ? ctMember : ctElement);
        FPending = pNone;
        ++FDepth;
        FCapture.Start();
        if (FPendingSawClassName)
            FCapture.PutString(FClassNameKey, rapidjson::SizeType(FClassNameKeyLength));
    }

    void FinishCapture()
    {
        FMode = mNormal;
        TFrame &frame = FFrames.back();
        if (FCaptureTarget == ctMember) {
            ReadCurrent(FCapture.Result());
        } else {
            const TClassInfo &declared = *frame.ArrayField->RttiField().DeclaredClass();
            frame.Items.push_back(FTree.ReadElement(declared, FCapture.Result()));
        }
    }

    TObjectReader FTree;
    const char *FClassNameKey;
    size_t FClassNameKeyLength;
    std::unique_ptr<char[]> FText;
    TSerializableObject *FRootObject = nullptr;
    const TClassInfo *FListClass = nullptr;
    std::vector<std::unique_ptr<TSerializableObject>> *FListItems = nullptr;
    std::vector<TFrame> FFrames;
    std::forward_list<TLayout> FLayouts;
    std::vector<quint8> FSeen;
    TMode FMode = mNormal;
    int FDepth = 0;
    TPending FPending = pNone;
    bool FPendingSawClassName = false;
    TCaptureTarget FCaptureTarget = ctMember;
    TValueBuilder FCapture;
    TJsonAllocator FScratchAllocator{256};   // scalars are copied without it
    struct TClassChoice
    {
        const TClassInfo *Declared = nullptr;
        TPending Kind = pNone;
        std::string Name;
        const TClassInfo *Chosen = nullptr;
    };
    std::array<TClassChoice, 8> FClassChoices;
    size_t FNextClassChoice = 0;
    bool FDone = false;
    static constexpr int MaxNesting = 256;
    int FNesting = 0;
};

} // namespace

Deserialize::TStreamResult Deserialize::StreamObject(const char *AJson, size_t ALength, TSerializableObject &AObject,
                                                     bool AIgnoreMissingJSonFields)
{
    if (IsNullText(AJson, ALength))
        return srNoValue;
    // A checked class needs the JSON it was read from: the tree's way.
    if (ReadChecks::Apply(AObject))
        return srRetry;
    TStreamReader reader(AIgnoreMissingJSonFields);
    return reader.ReadObject(AJson, ALength, AObject) ? srRead : srRetry;
}

Deserialize::TStreamResult Deserialize::StreamList(const char *AJson, size_t ALength, const TClassInfo &AElementClass,
                                                   std::vector<std::unique_ptr<TSerializableObject>> &AItems)
{
    if (IsNullText(AJson, ALength))
        return srNoValue;
    TStreamReader reader(false);
    if (reader.ReadList(AJson, ALength, AElementClass, AItems))
        return srRead;
    AItems.clear();
    return srRetry;
}
