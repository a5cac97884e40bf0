#pragma once
// Result files of recording sessions (reports, uploaded sample and robot files) and the
// public file objects that carry a file's bytes or its text.

#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>

class TResultFile : public TSerializableObject
{
    KRD_SERIALIZABLE(TResultFile, TSerializableObject, "uRestObjects.ResultFile")
public:
    QXNullable<qint64> ID;
    QXNullable<qint64> MPRID;
    QXNullable<qint64> FarmID;
    QXNullable<qint32> ResultType;
    QXNullable<TDateTime> Created;
    QXNullable<TDateTime> Updated;
    QXNullable<qint64> User;
    std::unique_ptr<TSerializableStream> FileContent;   // none until a file is attached
    QXNullable<QString> FileName;
    QXNullable<bool> Printed;

private:
    static void DefineMembers(TMemberTable<TResultFile> &t)
    {
        t.Add("ID", &TResultFile::ID);
        t.Add("MPRID", &TResultFile::MPRID);
        t.Add("FarmID", &TResultFile::FarmID);
        t.Add("ResultType", &TResultFile::ResultType);
        t.Add("Created", &TResultFile::Created);
        t.Add("Updated", &TResultFile::Updated);
        t.Add("User", &TResultFile::User);
        t.Add("FileContent", &TResultFile::FileContent);
        t.Add("FileName", &TResultFile::FileName);
        t.Add("Printed", &TResultFile::Printed);
    }
};

// A result file sent with the push channel that reports the job's progress.
class TCallbackResultFile : public TResultFile
{
    KRD_SERIALIZABLE(TCallbackResultFile, TResultFile, "uRestObjects.ResultFile")
public:
    QString WSCallbackID;

private:
    static void DefineMembers(TMemberTable<TCallbackResultFile> &t)
    {
        t.Add("WSCallbackID", &TCallbackResultFile::WSCallbackID);
    }
};

// A result file with the farm it belongs to.
class TResultFileExt : public TResultFile
{
    KRD_SERIALIZABLE(TResultFileExt, TResultFile, "uRestObjects.ResultFile")
public:
    QXNullable<QString> FARMNAME;
    QXNullable<QString> UBN;

private:
    static void DefineMembers(TMemberTable<TResultFileExt> &t)
    {
        t.Add("FARMNAME", &TResultFileExt::FARMNAME);
        t.Add("UBN", &TResultFileExt::UBN);
    }
};

class TPublicBaseFile : public TSerializableObject
{
    KRD_SERIALIZABLE(TPublicBaseFile, TSerializableObject, "uRestObjects.ResultFile")
public:
    TPublicBaseFile() = default;
    // Takes the session, dates and type of AFile; the name stays null.
    explicit TPublicBaseFile(const TResultFile &AFile);

    QXNullable<qint64> MPRID;
    QXNullable<qint32> ResultType;
    QXNullable<TDateTime> Created;
    QXNullable<TDateTime> Updated;
    QXNullable<QString> FileName;

private:
    static void DefineMembers(TMemberTable<TPublicBaseFile> &t)
    {
        t.Add("MPRID", &TPublicBaseFile::MPRID);
        t.Add("ResultType", &TPublicBaseFile::ResultType);
        t.Add("Created", &TPublicBaseFile::Created);
        t.Add("Updated", &TPublicBaseFile::Updated);
        t.Add("FileName", &TPublicBaseFile::FileName);
    }
};

// A file's bytes.
class TPublicResultFile : public TPublicBaseFile
{
    KRD_SERIALIZABLE(TPublicResultFile, TPublicBaseFile, "uRestObjects.ResultFile")
public:
    TPublicResultFile() = default;   // no stream
    // A stream with a copy of AFile's bytes (empty when AFile has none).
    explicit TPublicResultFile(const TResultFile &AFile);

    std::unique_ptr<TSerializableStream> FileContent;

private:
    static void DefineMembers(TMemberTable<TPublicResultFile> &t)
    {
        t.Add("FileContent", &TPublicResultFile::FileContent);
    }
};

// A file as text.
class TPublicTextFile : public TPublicBaseFile
{
    KRD_SERIALIZABLE(TPublicTextFile, TPublicBaseFile, "uRestObjects.ResultFile")
public:
    TPublicTextFile() = default;
    // The text of AFile's bytes: by their byte-order mark, Windows-1252 without one. Null
    // when AFile has no content.
    explicit TPublicTextFile(const TResultFile &AFile);

    QXNullable<QString> FileContent;

private:
    static void DefineMembers(TMemberTable<TPublicTextFile> &t)
    {
        t.Add("FileContent", &TPublicTextFile::FileContent);
    }
};

void RegisterRestObjectsResultFileClasses();
