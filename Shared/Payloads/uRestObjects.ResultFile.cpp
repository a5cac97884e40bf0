/*
 * Builds the public file objects from a stored result file, as bytes or as text, and registers the
 * classes.
 */
#include "uRestObjects.ResultFile.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"
#include "uString.h"

// Copies only these four fields; the user and farm of AFile are not carried over.
TPublicBaseFile::TPublicBaseFile(const TResultFile &AFile)
    : MPRID(AFile.MPRID), ResultType(AFile.ResultType), Created(AFile.Created), Updated(AFile.Updated)
{
}

TPublicResultFile::TPublicResultFile(const TResultFile &AFile)
    : TPublicBaseFile(AFile), FileContent(std::make_unique<TSerializableStream>())
{
    // Without content the new stream stays as created, so FileContent is set either way.
    if (AFile.FileContent)
        FileContent->SetData(AFile.FileContent->Data());
}

// The nullable text keeps a file without content (null) apart from one whose content is empty.
TPublicTextFile::TPublicTextFile(const TResultFile &AFile)
    : TPublicBaseFile(AFile)
{
    // The whole stream, wherever its position stands.
    if (AFile.FileContent)
        FileContent = TextFromFileBytes(AFile.FileContent->Data());
}

void RegisterRestObjectsResultFileClasses()
{
    RegisterPayloadClass<TResultFile>();
    RegisterPayloadClass<TCallbackResultFile>();
    RegisterPayloadClass<TResultFileExt>();
    RegisterPayloadClass<TPublicBaseFile>();
    RegisterPayloadClass<TPublicResultFile>();
    RegisterPayloadClass<TPublicTextFile>();
    RegisterValidateEnvelope<TResultFile>();
    RegisterValidateEnvelope<TPublicTextFile>();
}
