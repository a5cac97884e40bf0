#pragma once
// The JSON form of the serialisable objects: the writer Serialize, the reader Deserialize,
// the date-time texts JsonUtils and the process-wide serialiser settings.
//
// Writing an object: DoBeforeSerialize, then "ClassName" first, then the members in table
// order (nulls, empty arrays and nil objects left out), then DoAfterSerialize with the
// object just written. Nested objects and array elements go the same way.
// Reading: FromJSon and the generic readers run DoBeforeDeserialize, fill the members
// (DoProcessJSon, no hooks) and run DoAfterDeserialize; objects created while filling
// (nested members, array elements) get no hooks.

#include "uExceptions.h"
#include "uSOClasses.h"

#include <QByteArray>
#include <QString>

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

// ---------------------------------------------------------------------------------------
// Settings (one value each for the process; only the main window changes the date-time
// behaviour, before the first request).

inline bool JsonCompactOutput = true;
inline TJsonDateTimeBehavior JsonDefaultDateTimeBehavior = dtbNormal;
inline bool JsonAlwaysWriteClassName = true;
// 0: keys as declared; 1: first letter upper case; 2: lower case, and "className".
// Read when a class's member table is built.
inline quint8 JsonKeyStyle = 0;
inline bool JsonIgnoreParseErrors = true;
inline QString JsonArraySeparator = QStringLiteral(", ");
// The readers parse with simdjson where the build has it; off, with RapidJSON's reader
// (both read alike; the benchmark compares them).
inline bool JsonFastParser = true;

// ---------------------------------------------------------------------------------------
// Errors of the JSON layer.

class EJsonException : public Exception
{
    using Exception::Exception;
};
// The text is not valid JSON.
class EJsonParserError : public EJsonException
{
    using EJsonException::EJsonException;
};
// A JSON value cannot be read as the requested type.
class EJsonCastError : public EJsonException
{
    using EJsonException::EJsonException;
};

// ---------------------------------------------------------------------------------------
// Date-time texts.

enum TJsonDateTimeFormat : quint8 { dtfDateTime, dtfDate, dtfTime };

class JsonUtils
{
public:
    static QString DateTimeToJSON(TDateTime AValue, TJsonDateTimeFormat ADateTimeFormat,
                                  TJsonDateTimeBehavior ADateTimeBehavior);
    // Throws EConvertError for an impossible date or time.
    static TDateTime JSONToDateTime(const QString &Value, TJsonDateTimeFormat ADateTimeFormat);

    // The same on UTF-8 buffers. ABuffer holds at least DateTimeTextMax characters; the length is returned.
    static constexpr int DateTimeTextMax = 48;
    static int DateTimeToJSON(double AValue, TJsonDateTimeFormat ADateTimeFormat,
                              TJsonDateTimeBehavior ADateTimeBehavior, char *ABuffer);
    static double JSONToDateTime(const char *AText, size_t ALength, TJsonDateTimeFormat ADateTimeFormat);
};

// The JSON library's conversions of a value read as another type: numeric text to a
// number, a number to its text, numbers truncated toward zero to integers, Booleans to
// 0 and 1; anything else throws EJsonCastError.
namespace krd::json {
qint64 AsInt64(const TJsonValue &AValue);
qint32 AsInt32(const TJsonValue &AValue);
double AsDouble(const TJsonValue &AValue);
bool AsBoolean(const TJsonValue &AValue);
QString AsString(const TJsonValue &AValue);
// As UTF-8; a string's own bytes, any other value's text in AScratch.
std::string_view AsUtf8(const TJsonValue &AValue, std::string &AScratch);
} // namespace krd::json

// Lists read from the server: a counted reference to an owning list (nullptr = no list).
template <class T>
using TObjectList = std::vector<std::unique_ptr<T>>;
template <class T>
using IList = std::shared_ptr<TObjectList<T>>;

// ---------------------------------------------------------------------------------------
// Writer.

class Serialize
{
public:
    // The JSON text of AObject (compact while JsonCompactOutput); "" for nullptr.
    static QString ToJson(TSerializableObject *AObject, bool AIncludeNoStore = true,
                          bool AAlwaysSerializeClassName = false);
    static QByteArray ToJsonUtf8(TSerializableObject *AObject, bool AIncludeNoStore = true,
                                 bool AAlwaysSerializeClassName = false);
    // The JSON object of AObject as a tree the caller owns.
    static TJsonDocument ToJsonObject(TSerializableObject &AObject, bool AIncludeNoStore,
                                      bool AAlwaysSerializeClassName);
    static void ToJson(TSerializableObject &AObject, TJsonDocument &AJSonObject, bool AIncludeNoStore,
                       bool AAlwaysSerializeClassName);

    // A JSON array of the objects (each written as above). Elements must not be nil.
    template <class TList>
    static TJsonDocument ToJsonArray(const TList &AArray, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
    {
        const std::vector<TSerializableObject *> items = Pointers(AArray);
        return ObjectsToJsonArray(items.data(), items.size(), AIncludeNoStore, AAlwaysSerializeClassName);
    }
    // The printed JSON array of a list.
    template <class TList>
    static QString ListToJson(const TList &AList, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
    {
        return QString::fromUtf8(ListToJsonUtf8(AList, AIncludeNoStore, AAlwaysSerializeClassName));
    }
    template <class TList>
    static QByteArray ListToJsonUtf8(const TList &AList, bool AIncludeNoStore, bool AAlwaysSerializeClassName)
    {
        const std::vector<TSerializableObject *> items = Pointers(AList);
        return ObjectsToJsonText(items.data(), items.size(), AIncludeNoStore, AAlwaysSerializeClassName);
    }

    static TJsonDocument ObjectsToJsonArray(TSerializableObject *const *AItems, size_t ACount, bool AIncludeNoStore,
                                            bool AAlwaysSerializeClassName);
    static QByteArray ObjectsToJsonText(TSerializableObject *const *AItems, size_t ACount, bool AIncludeNoStore,
                                        bool AAlwaysSerializeClassName);

    // Prints a tree (compact while JsonCompactOutput), numbers as the writer prints them.
    static QByteArray PrintJson(const TJsonValue &AValue, bool ACompact = JsonCompactOutput);

private:
    template <class TList>
    static std::vector<TSerializableObject *> Pointers(const TList &AList)
    {
        std::vector<TSerializableObject *> items;
        if constexpr (requires { AList->begin(); }) {   // IList<T>
            if (!AList)
                throw Exception(QStringLiteral("The list to write is nil"));
            return Pointers(*AList);
        } else {
            items.reserve(std::size(AList));
            for (const auto &item : AList) {
                if constexpr (std::is_pointer_v<std::decay_t<decltype(item)>>)
                    items.push_back(item);
                else
                    items.push_back(item.get());
            }
        }
        return items;
    }
};

// ---------------------------------------------------------------------------------------
// Reader.

class Deserialize
{
public:
    // Fills an existing object with its hooks; nothing happens for nullptr.
    static void FromJSon(TSerializableObject *ASerializableObject, const TJsonValue *AJsonObject,
                         bool AIgnoreMissingJSonFields);
    // The text "null" does nothing; text that is not a JSON object does nothing while
    // JsonIgnoreParseErrors, else throws (EJsonParserError, or EInvalidCast for another value).
    static void FromJSon(TSerializableObject *ASerializableObject, const QString &AJsonString,
                         bool AIgnoreMissingJSonFields);
    static void FromJSonUtf8(TSerializableObject *ASerializableObject, const QByteArray &AJsonText,
                             bool AIgnoreMissingJSonFields);
    // Fills the members without running a hook of this object. A missing member (absent or
    // null) keeps its value when AIgnoreMissingJSonFields, else it is reset.
    static void DoProcessJSon(TBaseSerializableObject *ASerializableObject, const TJsonValue &AJsonObject,
                              bool AIgnoreMissingJSonFields);

    // One object of class T, or nullptr: for "null", empty or white text, text that is not
    // a JSON object (parse errors throw only while JsonIgnoreParseErrors is off), and any
    // failure while filling (the half-filled object is freed).
    template <class T>
    static std::unique_ptr<T> CreateFromJSon(const QString &AJson, bool AIgnoreMissingJSonFields)
    {
        return CreateFromJSonUtf8<T>(AJson.toUtf8(), AIgnoreMissingJSonFields);
    }
    template <class T>
    static std::unique_ptr<T> CreateFromJSonUtf8(const QByteArray &AJson, bool AIgnoreMissingJSonFields)
    {
        return CreateFromJSonUtf8<T>(AJson.constData(), size_t(AJson.size()), AIgnoreMissingJSonFields);
    }
    template <class T>
    static std::unique_ptr<T> CreateFromJSonUtf8(const char *AJson, size_t ALength, bool AIgnoreMissingJSonFields)
    {
        static_assert(std::is_base_of_v<TSerializableObject, T>);
        if constexpr (!OverridesAfterDeserialize<T>() && !std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            // Straight from the text; anything unusual reads again through the tree below.
            try {
                std::unique_ptr<T> object = std::make_unique<T>();
                object->DoBeforeDeserialize();
                switch (StreamObject(AJson, ALength, *object, AIgnoreMissingJSonFields)) {
                case srRead:
                    return object;
                case srNoValue:
                    return nullptr;
                case srRetry:
                    break;
                }
            } catch (...) {
            }
        }
        TJsonDocument doc;
        const TJsonValue *root = ParseObjectText(AJson, ALength, doc);
        return root ? CreateFromJSon<T>(root, AIgnoreMissingJSonFields) : nullptr;
    }
    template <class T>
    static std::unique_ptr<T> CreateFromJSon(const TJsonValue *AJsonObject, bool AIgnoreMissingJSonFields)
    {
        static_assert(std::is_base_of_v<TSerializableObject, T>);
        if (!AJsonObject)
            return nullptr;
        try {
            std::unique_ptr<T> object = std::make_unique<T>();
            object->DoBeforeDeserialize();
            DoProcessJSon(object.get(), *AJsonObject, AIgnoreMissingJSonFields);
            object->DoAfterDeserialize(*AJsonObject);
            return object;
        } catch (...) {
            // Callers test for nullptr and show their own message.
            return nullptr;
        }
    }

    // A list of T from a JSON array text, or nullptr for "null", empty or white text and
    // (while JsonIgnoreParseErrors) for text that is not a JSON array. A failure while
    // reading an element propagates. A null element gives a T as created, without hooks.
    template <class T>
    static IList<T> CreateListFromJSon(const QString &AJson)
    {
        IList<T> list;
        CreateListFromJSon<T>(AJson, list);
        return list;
    }
    template <class T>
    static void CreateListFromJSon(const QString &AJson, IList<T> &AList)
    {
        AList = CreateListFromJSonUtf8<T>(AJson.toUtf8());
    }
    template <class T>
    static IList<T> CreateListFromJSonUtf8(const QByteArray &AJson)
    {
        return CreateListFromJSonUtf8<T>(AJson.constData(), size_t(AJson.size()));
    }
    template <class T>
    static IList<T> CreateListFromJSonUtf8(const char *AJson, size_t ALength)
    {
        static_assert(std::is_base_of_v<TSerializableObject, T>);
        if constexpr (!OverridesAfterDeserialize<T>()) {
            // Straight from the text; anything unusual (and every failure) reads again
            // through the tree below, which gives the results and errors of the rules.
            std::vector<std::unique_ptr<TSerializableObject>> items;
            // (A class without its own declaration goes the tree's way, which refuses it.)
            switch (typeid(T) != T::StaticClassInfo().TypeInfo()
                        ? srRetry
                        : StreamList(AJson, ALength, T::StaticClassInfo(), items)) {
            case srRead: {
                IList<T> list = std::make_shared<TObjectList<T>>();
                list->reserve(items.size());
                for (std::unique_ptr<TSerializableObject> &item : items)
                    list->emplace_back(static_cast<T *>(item.release()));
                return list;
            }
            case srNoValue:
                return nullptr;
            case srRetry:
                break;
            }
        }
        TJsonDocument doc;
        return ListFromArray<T>(ParseArrayText(AJson, ALength, doc));
    }

    // A new T through its parameterless constructor; nullptr when it has none.
    template <class T>
    static std::unique_ptr<T> CreateInstance()
    {
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            return std::make_unique<T>();
        else
            return nullptr;
    }

    // Parsing shared by the generic readers: the root object (or array) of the text, or
    // nullptr for "null"/blank text, for text of another JSON type and, while
    // JsonIgnoreParseErrors, for invalid text. An invalid text throws EJsonParserError otherwise;
    // ParseArrayText also throws EJsonCastError for a valid non-array then.
    static const TJsonValue *ParseObjectText(const QString &AJson, TJsonDocument &ADocument);
    static const TJsonValue *ParseObjectText(const QByteArray &AJson, TJsonDocument &ADocument);
    static const TJsonValue *ParseArrayText(const QString &AJson, TJsonDocument &ADocument);
    static const TJsonValue *ParseArrayText(const QByteArray &AJson, TJsonDocument &ADocument);
    static const TJsonValue *ParseObjectText(const char *AJson, size_t ALength, TJsonDocument &ADocument);
    static const TJsonValue *ParseArrayText(const char *AJson, size_t ALength, TJsonDocument &ADocument);

    // True when T (or an ancestor below TSerializableObject) overrides DoAfterDeserialize,
    // which is handed the JSON tree of the object.
    template <class T>
    static constexpr bool OverridesAfterDeserialize()
    {
        return !std::is_same_v<decltype(&T::DoAfterDeserialize), void (TSerializableObject::*)(const TJsonValue &)>;
    }

private:
    enum TStreamResult : quint8 { srRead, srNoValue, srRetry };
    // Reads the text's root object into AObject, or its root array into new objects of
    // AElementClass, without building a tree; srNoValue for "null" and blank text, srRetry
    // when the text must be read through the tree (what was filled is then to be dropped).
    static TStreamResult StreamObject(const char *AJson, size_t ALength, TSerializableObject &AObject,
                                      bool AIgnoreMissingJSonFields);
    static TStreamResult StreamList(const char *AJson, size_t ALength, const TClassInfo &AElementClass,
                                    std::vector<std::unique_ptr<TSerializableObject>> &AItems);

    template <class T>
    static IList<T> ListFromArray(const TJsonValue *AArray)
    {
        static_assert(std::is_base_of_v<TSerializableObject, T>);
        static_assert(!std::is_abstract_v<T> && std::is_default_constructible_v<T>,
                      "list elements are created through their parameterless constructor");
        if (!AArray)
            return nullptr;
        IList<T> list = std::make_shared<TObjectList<T>>();
        list->reserve(AArray->Size());
        for (const TJsonValue &element : AArray->GetArray()) {
            std::unique_ptr<T> item = CreateInstance<T>();
            if (!element.IsNull()) {
                CheckListElement(element);
                item->DoBeforeDeserialize();
                DoProcessJSon(item.get(), element, false);
                item->DoAfterDeserialize(element);
            }
            list->push_back(std::move(item));
        }
        return list;
    }
    static void CheckListElement(const TJsonValue &AElement);   // throws EJsonCastError unless an object
};
