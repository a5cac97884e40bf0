#pragma once
// The server's validation answer, the generic envelope base that carries a record with
// it, the answer items, and the objects of the OAuth2 token exchange.

#include "RestServer.Types.h"
#include "uNullable.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

// One answer to a question the server asked.
class TSOValidateAnswer : public TSerializableObject
{
    KRD_SERIALIZABLE(TSOValidateAnswer, TSerializableObject, "RestServer.Objects")
public:
    qint32 Code = 0;
    TValidateAnswerYesNo YesNo = vaUnknown;
    qint64 RecordId = 0;

    static void DefineMembers(TMemberTable<TSOValidateAnswer> &t)
    {
        t.Add("Code", &TSOValidateAnswer::Code);
        t.Add("YesNo", &TSOValidateAnswer::YesNo);
        t.Add("RecordId", &TSOValidateAnswer::RecordId);
    }
};

// The server's validation answer. It owns the objects of its answer list.
class TSOBaseRestValidate : public TSerializableObject
{
    KRD_SERIALIZABLE(TSOBaseRestValidate, TSerializableObject, "RestServer.Objects")
public:
    qint32 Code = 0;
    QString Message;   // several messages are joined with CR LF
    TValidateResultKind Kind = vrkOK;
    QXNullable<qint64> Extra;
    std::vector<std::unique_ptr<TSOValidateAnswer>> AnswerList;

    static void DefineMembers(TMemberTable<TSOBaseRestValidate> &t)
    {
        t.Add("Code", &TSOBaseRestValidate::Code);
        t.Add("Message", &TSOBaseRestValidate::Message);
        t.Add("Kind", &TSOBaseRestValidate::Kind);
        t.Add("Extra", &TSOBaseRestValidate::Extra);
        t.Add("AnswerList", &TSOBaseRestValidate::AnswerList);
    }
};

// The answer with a record of class T; the envelope owns the record.
template <class T>
class TSOBaseObjectRestValidate : public TSOBaseRestValidate
{
    KRD_SERIALIZABLE_GENERIC(TSOBaseObjectRestValidate, TSOBaseRestValidate, "RestServer.Objects", T)
public:
    std::unique_ptr<T> Data;

    static void DefineMembers(TMemberTable<TSOBaseObjectRestValidate> &t)
    {
        t.Add("Data", &TSOBaseObjectRestValidate::Data).Constraints(true, false);
    }
};

// ---------------------------------------------------------------------------------------
// OAuth2 token exchange (the manager's token request; this client never runs it).

class TSORestOAuth2TokenRequest : public TSerializableObject
{
    KRD_SERIALIZABLE(TSORestOAuth2TokenRequest, TSerializableObject, "RestServer.Objects")
public:
    QXNullable<QString> grant_type;
    QXNullable<QString> username;
    QXNullable<QString> password;
    QXNullable<QString> client_id;
    QXNullable<QString> client_secret;
    QXNullable<QString> redirect_uri;

    static void DefineMembers(TMemberTable<TSORestOAuth2TokenRequest> &t)
    {
        t.Add("grant_type", &TSORestOAuth2TokenRequest::grant_type);
        t.Add("username", &TSORestOAuth2TokenRequest::username);
        t.Add("password", &TSORestOAuth2TokenRequest::password);
        t.Add("client_id", &TSORestOAuth2TokenRequest::client_id);
        t.Add("client_secret", &TSORestOAuth2TokenRequest::client_secret);
        t.Add("redirect_uri", &TSORestOAuth2TokenRequest::redirect_uri);
    }
};

class TSORestOAuth2Successful : public TSerializableObject
{
    KRD_SERIALIZABLE(TSORestOAuth2Successful, TSerializableObject, "RestServer.Objects")
public:
    QXNullable<QString> access_token;
    QXNullable<QString> token_type;
    QXNullable<qint32> expires_in;
    QXNullable<QString> refresh_token;
    QXNullable<QString> scope;
    QXNullable<QString> state;
    QXNullable<QString> redirect_uri;

    static void DefineMembers(TMemberTable<TSORestOAuth2Successful> &t)
    {
        t.Add("access_token", &TSORestOAuth2Successful::access_token);
        t.Add("token_type", &TSORestOAuth2Successful::token_type);
        t.Add("expires_in", &TSORestOAuth2Successful::expires_in);
        t.Add("refresh_token", &TSORestOAuth2Successful::refresh_token);
        t.Add("scope", &TSORestOAuth2Successful::scope);
        t.Add("state", &TSORestOAuth2Successful::state);
        t.Add("redirect_uri", &TSORestOAuth2Successful::redirect_uri);
    }
};

enum TSORestOAuth2UnsuccessfulError : quint8 {
    teInvalidRequest,
    teInvalidClient,
    teInvalidGrant,
    teInvalidScope,
    teUnauthorizedClient,
    teUnsupportedGrantType
};

// The OAuth2 error text of an error type ("invalid_request", ...).
QString OAuth2ErrorText(TSORestOAuth2UnsuccessfulError AError);

class TSORestOAuth2Unsuccessful : public TSerializableObject
{
    KRD_SERIALIZABLE(TSORestOAuth2Unsuccessful, TSerializableObject, "RestServer.Objects")
public:
    QXNullable<QString> error;
    QXNullable<QString> error_description;
    // Not serialised: written into "error" before the object is written; reading does not
    // derive it from the text.
    TSORestOAuth2UnsuccessfulError ErrorType = teInvalidRequest;

    void DoBeforeSerialize() override;

    static void DefineMembers(TMemberTable<TSORestOAuth2Unsuccessful> &t)
    {
        t.Add("error", &TSORestOAuth2Unsuccessful::error);
        t.Add("error_description", &TSORestOAuth2Unsuccessful::error_description);
    }
};

// Registers the classes of this unit.
void RegisterRestServerObjectsClasses();

// Class-level search by id in lists of objects. GetId gives an element's id; it is only
// declared here, and each utility that searches a type defines it for that type (a search
// over a type without one does not link).
template <class T>
class TBaseUtility
{
public:
    TBaseUtility() = delete;

    static qint64 GetId(const T &AItem);

    // True and the first element (in list order) with the id AId; else False and nullptr.
    static bool FindById(const std::vector<std::unique_ptr<T>> &AList, qint64 AId, T *&AObject)
    {
        for (const std::unique_ptr<T> &item : AList)
            if (item && GetId(*item) == AId) {
                AObject = item.get();
                return true;
            }
        AObject = nullptr;
        return false;
    }
    static bool FindById(const std::vector<T *> &AList, qint64 AId, T *&AObject)
    {
        for (T *item : AList)
            if (item && GetId(*item) == AId) {
                AObject = item;
                return true;
            }
        AObject = nullptr;
        return false;
    }
    static bool Contains(const std::vector<std::unique_ptr<T>> &AList, qint64 AId)
    {
        T *found = nullptr;
        return FindById(AList, AId, found);
    }
    static bool Contains(const std::vector<T *> &AList, qint64 AId)
    {
        T *found = nullptr;
        return FindById(AList, AId, found);
    }
};
