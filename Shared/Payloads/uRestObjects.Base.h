#pragma once
// Bases of the stored records (with their audit members) and of the file payloads.

#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>

class TBaseRestObject : public TSerializableObject
{
    KRD_SERIALIZABLE(TBaseRestObject, TSerializableObject, "uRestObjects.Base")
public:
    QXNullable<TDateTime> Created;
    QXNullable<TDateTime> Updated;
    QXNullable<qint64> User;   // id of the user who last changed the record

    static void DefineMembers(TMemberTable<TBaseRestObject> &t)
    {
        t.Add("Created", &TBaseRestObject::Created);
        t.Add("Updated", &TBaseRestObject::Updated);
        t.Add("User", &TBaseRestObject::User);
    }
};

class TBaseRestFile : public TSerializableObject
{
    KRD_SERIALIZABLE(TBaseRestFile, TSerializableObject, "uRestObjects.Base")
public:
    QString FileName;
    std::unique_ptr<TSerializableStream> FileContent;

    static void DefineMembers(TMemberTable<TBaseRestFile> &t)
    {
        t.Add("FileName", &TBaseRestFile::FileName);
        t.Add("FileContent", &TBaseRestFile::FileContent);
    }
};

void RegisterRestObjectsBaseClasses();
