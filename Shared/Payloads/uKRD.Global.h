#pragma once
// Small routines and types the whole product shares: the validation result a screen
// accumulates, the client's validate envelope, natural string comparison, country codes,
// life numbers, client type names, the bottle-filling rule and the mail kind.

#include "RestServer.Objects.h"
#include "RestServer.Types.h"
#include "uMessageDialogTypes.h"
#include "uRestObjects.Registry.h"
#include "uSOClasses.h"

#include <QString>

#include <vector>

// ---------------------------------------------------------------------------------------
// Validation results.

// Ok and warning let the caller go on.
inline bool IsOkKind(TValidateResultKind AKind)
{
    return AKind < vrkConfirm;
}

// The result a screen accumulates; a zero record is vrkOK with an empty message.
struct TKRDValidateResult
{
    TValidateResultKind Kind = vrkOK;
    QString Message;

    bool IsOk() const { return IsOkKind(Kind); }
    // Keeps the more severe kind (an equal kind replaces).
    void AppendKind(TValidateResultKind AKind);
    // Adds AMessage on a new line unless it is empty or already part of the message.
    void AppendMessage(const QString &AMessage);
    void AppendValidate(const TKRDValidateResult &AValidate);
};

TMsgDlgType ValidateKindToDialogType(TValidateResultKind AKind);

// ---------------------------------------------------------------------------------------
// The client's validate envelope: a record of class T with the validation fields and the
// codes of the members the server is to check. The record stays nil until the caller
// assigns one or a reader fills it.

template <class T>
class TKRDRestValidate : public TSOBaseObjectRestValidate<T>
{
    KRD_SERIALIZABLE_GENERIC(TKRDRestValidate, TSOBaseObjectRestValidate<T>, "uKRD.Global", T)
public:
    std::vector<qint32> CheckFields;

    TKRDValidateResult AsValidateResult() const
    {
        TKRDValidateResult result;
        result.Kind = this->Kind;
        result.Message = this->Message;
        return result;
    }
    void SetValidateResult(const TKRDValidateResult &AValidateResult)
    {
        this->Message = AValidateResult.Message;
        this->Kind = AValidateResult.Kind;
    }
    // The same merge as TKRDValidateResult::AppendValidate.
    void AppendValidateResult(const TKRDValidateResult &AValidateResult)
    {
        TKRDValidateResult merged = AsValidateResult();
        merged.AppendValidate(AValidateResult);
        SetValidateResult(merged);
    }

    static void DefineMembers(TMemberTable<TKRDRestValidate> &t)
    {
        t.Add("CheckFields", &TKRDRestValidate::CheckFields);
    }
};

// Registers the envelope of T (and its generic base), so that "ClassName" members
// naming them are found.
template <class T>
void RegisterValidateEnvelope()
{
    RegisterPayloadClass<TSOBaseObjectRestValidate<T>>();
    RegisterPayloadClass<TKRDRestValidate<T>>();
}

// Registers the envelope without a record (T = TSerializableObject).
void RegisterKRDGlobalClasses();

// ---------------------------------------------------------------------------------------
// Routines.

// The kind of a report mail ("MailTypeVal" of the mail item).
enum TMailType : quint8 { tmtNone, tmtResults, tmtSampleForm, tmtAccount };

// Numeric-aware comparison for grid sorting: negative, 0 or positive.
// "a2" < "a10", "Farm 9" < "Farm 10", "B" < "a" (by code unit).
int CompareNatural(const QString &S1, const QString &S2);

// True for one of the two-letter country codes (trimmed, case-sensitive; "UK", not "GB").
bool IsCountryCode(const QString &AText);

// Splits a life number (country followed by the number) by the rules of its country.
bool SplitLifeNumber(const QString &ALifeNumber, QString &ACountry, QString &AHerd, QString &AAnimalNumber,
                     QString &ACheck);

// "SE-123456-0123-4" for Swedish numbers, "NL 123456789" for others, "" for an unknown country.
QString FormatLifeNumber(const QString &ACountry, const QString &ANumber, bool AWithCheck);

// "ResultsUploader" for 1, "ClientApp" for any other client type.
QString ClientTypeName(qint32 AClientType);
bool IsResultsUploaderName(const QString &AName);

// Whether a bottle is filled at the milking position (from 1) under a bottle-filling code.
bool MilkingPositionUsed(qint32 ABottleFilling, qint32 AMilkingPosition);
