/*
 * Finds a company's meta value by its kind and registers the company payload classes.
 */
#include "uRestObjects.Company.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

bool TCompanyEditFormFull::GetMetaValue(qint32 AKind, TCompanyMetaValue *&AMetaValue) const
{
    for (const std::unique_ptr<TCompanyMetaValue> &value : MetaValues) {
        // Empty slots are skipped, so a null entry cannot crash the search.
        if (value && value->Kind == AKind) {
            // Borrowed pointer: MetaValues keeps the ownership.
            AMetaValue = value.get();
            return true;
        }
    }
    AMetaValue = nullptr;
    return false;
}

void RegisterRestObjectsCompanyClasses()
{
    RegisterPayloadClass<TCompanyBase>();
    RegisterPayloadClass<TCompanyMetaValue>();
    RegisterPayloadClass<TCompanyEditFormFull>();
    RegisterValidateEnvelope<TCompanyEditFormFull>();
}
