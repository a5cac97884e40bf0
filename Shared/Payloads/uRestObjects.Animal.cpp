/*
 * Finds lactations and reproductions held by an animal, keeps its two source fields in step and
 * registers the animal payload classes. Each lookup returns true with a pointer to an entry its
 * container still owns, or false with nullptr, so callers must not delete the result or use it
 * after the entry is removed. Lookup by date goes by the map key but GetLactationBeforeDate reads
 * the lactation's own CalvingDate, so the two must agree.
 */
#include "uRestObjects.Animal.h"

#include "uKRD.Global.h"
#include "uRestObjects.Registry.h"

QXNullable<qint32> TBaseAnimal::SourceID() const
{
    return ID.GetValueOrDefault() != 0 ? UpdateSourceID : CreateSourceID;
}

void TBaseAnimal::SetSourceID(const QXNullable<qint32> &AValue)
{
    UpdateSourceID = AValue;
    // A null ID counts as 0: setting 3 on a new animal fills both fields, and setting 5 once ID is
    // 7 leaves CreateSourceID at 3.
    if (ID.GetValueOrDefault() == 0)
        CreateSourceID = AValue;
}

bool TAnimal::GetLactation(TDate ACalvingDate, TAnimalLactation *&ALactation) const
{
    const auto it = Lactations.find(ACalvingDate);
    ALactation = it != Lactations.end() ? it->second.get() : nullptr;
    return ALactation != nullptr;
}

bool TAnimal::GetLactation(qint32 ALactNo, TAnimalLactation *&ALactation) const
{
    for (const auto &[date, lactation] : Lactations) {
        // Without HasValue, a null number could not be told apart from a real 0.
        if (lactation && lactation->LactNo.HasValue() && lactation->LactNo.Value() == ALactNo) {
            ALactation = lactation.get();
            return true;
        }
    }
    ALactation = nullptr;
    return false;
}

bool TAnimal::GetLactationBeforeDate(TDate ADate, TAnimalLactation *&ALactation) const
{
    TAnimalLactation *best = nullptr;
    for (const auto &[date, lactation] : Lactations) {
        if (!lactation || !(lactation->CalvingDate.GetValueOrDefault().Value < ADate.Value))
            continue;
        // Strictly greater: of equal numbers the one met first stays.
        if (!best || lactation->LactNo.GetValueOrDefault() > best->LactNo.GetValueOrDefault())
            best = lactation.get();
    }
    // With numbers 1, 3 and 2 calved before ADate, 3 wins even if 2 calved later.
    ALactation = best;
    return best != nullptr;
}

bool TAnimal::GetReproduction(qint32 AType, qint32 ASource, qint64 AExternalId,
                              TAnimalReproduction *&AReproduction) const
{
    // Cleared first, so both failing returns hand back nullptr.
    AReproduction = nullptr;
    if (!Reproductions)
        return false;
    for (const std::unique_ptr<TAnimalReproduction> &reproduction : *Reproductions) {
        if (reproduction && reproduction->ReproductionType == QXNullable<qint32>(AType)
            && reproduction->ReproductionSource == QXNullable<qint32>(ASource)
            && reproduction->ExternalId == QXNullable<qint64>(AExternalId)) {
            AReproduction = reproduction.get();
            return true;
        }
    }
    return false;
}

void RegisterRestObjectsAnimalClasses()
{
    RegisterPayloadClass<TAnimalLactation>();
    RegisterPayloadClass<TAnimalMovement>();
    RegisterPayloadClass<TAnimalReproduction>();
    RegisterPayloadClass<TAnimalReproductionForm>();
    RegisterPayloadClass<TAnimalBreed>();
    RegisterPayloadClass<TBaseAnimal>();
    RegisterPayloadClass<TAnimal>();
    RegisterPayloadClass<TAnimalEditFormSmall>();
    RegisterPayloadClass<TAnimalEditForm>();
    RegisterValidateEnvelope<TAnimal>();
    RegisterValidateEnvelope<TAnimalEditForm>();
}
