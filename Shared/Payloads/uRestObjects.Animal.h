#pragma once
// The animals of a farm: the animal record, the animal dialog's payload, its lactations,
// movements and reproductions, and the reproduction payload.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Base.h"
#include "uSO.h"
#include "uSOClasses.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class TAnimalLactation : public TBaseRestObject
{
    KRD_SERIALIZABLE(TAnimalLactation, TBaseRestObject, "uRestObjects.Animal")
public:
    QXNullable<qint64> ID;
    QXNullable<qint64> AnimalID;
    QXNullable<qint32> LactNo;   // lactation number
    QXNullable<TDate> CalvingDate;
    QXNullable<TDate> DryOffDate;
    QXNullable<TDate> DryOffDateExp;
    QXNullable<qint32> Calves;
    QXNullable<TDate> ExpCalvingDate;
    QXNullable<double> Milk305;
    QXNullable<double> Fat305;
    QXNullable<double> Prot305;
    QXNullable<qint32> LV;
    QXNullable<qint32> NettoOpbrengst;
    QXNullable<double> BSK;
    QXNullable<qint32> DaysInLactation;
    QXNullable<double> Milk;
    QXNullable<double> Fat;
    QXNullable<double> Prot;
    QXNullable<qint32> DerivationCode;
    QXNullable<qint32> LactStatus;
    QXNullable<qint32> AvgCondition;

    static void DefineMembers(TMemberTable<TAnimalLactation> &t)
    {
        t.Add("ID", &TAnimalLactation::ID);
        t.Add("AnimalID", &TAnimalLactation::AnimalID);
        t.Add("LactNo", &TAnimalLactation::LactNo);
        t.Add("CalvingDate", &TAnimalLactation::CalvingDate);
        t.Add("DryOffDate", &TAnimalLactation::DryOffDate);
        t.Add("DryOffDateExp", &TAnimalLactation::DryOffDateExp);
        t.Add("Calves", &TAnimalLactation::Calves);
        t.Add("ExpCalvingDate", &TAnimalLactation::ExpCalvingDate);
        t.Add("Milk305", &TAnimalLactation::Milk305);
        t.Add("Fat305", &TAnimalLactation::Fat305);
        t.Add("Prot305", &TAnimalLactation::Prot305);
        t.Add("LV", &TAnimalLactation::LV);
        t.Add("NettoOpbrengst", &TAnimalLactation::NettoOpbrengst);
        t.Add("BSK", &TAnimalLactation::BSK);
        t.Add("DaysInLactation", &TAnimalLactation::DaysInLactation);
        t.Add("Milk", &TAnimalLactation::Milk);
        t.Add("Fat", &TAnimalLactation::Fat);
        t.Add("Prot", &TAnimalLactation::Prot);
        t.Add("DerivationCode", &TAnimalLactation::DerivationCode);
        t.Add("LactStatus", &TAnimalLactation::LactStatus);
        t.Add("AvgCondition", &TAnimalLactation::AvgCondition);
    }
};

// An animal's arrival at or departure from a farm.
class TAnimalMovement : public TBaseRestObject
{
    KRD_SERIALIZABLE(TAnimalMovement, TBaseRestObject, "uRestObjects.Animal")
public:
    QXNullable<qint64> MoveID;
    QXNullable<qint64> AnimalID;
    QXNullable<QString> UBN;
    QXNullable<TDate> ReportDate;
    QXNullable<TDateTime> ImportDate;
    QXNullable<TDateTime> ExportDate;
    QXNullable<qint32> ImportCode;
    QXNullable<qint32> ExportCode;
    QXNullable<qint32> ImportReason;
    QXNullable<qint32> ExportReason;
    QXNullable<qint64> FarmID;

    static void DefineMembers(TMemberTable<TAnimalMovement> &t)
    {
        t.Add("MoveID", &TAnimalMovement::MoveID);
        t.Add("AnimalID", &TAnimalMovement::AnimalID);
        t.Add("UBN", &TAnimalMovement::UBN);
        t.Add("ReportDate", &TAnimalMovement::ReportDate);
        t.Add("ImportDate", &TAnimalMovement::ImportDate);
        t.Add("ExportDate", &TAnimalMovement::ExportDate);
        t.Add("ImportCode", &TAnimalMovement::ImportCode);
        t.Add("ExportCode", &TAnimalMovement::ExportCode);
        t.Add("ImportReason", &TAnimalMovement::ImportReason);
        t.Add("ExportReason", &TAnimalMovement::ExportReason);
        t.Add("FarmID", &TAnimalMovement::FarmID);
    }
};

// An insemination, pregnancy diagnosis or other reproduction event.
class TAnimalReproduction : public TBaseRestObject
{
    KRD_SERIALIZABLE(TAnimalReproduction, TBaseRestObject, "uRestObjects.Animal")
public:
    QXNullable<qint64> ID;
    QXNullable<qint64> AnimalID;
    QXNullable<qint64> ExternalId;   // the event's id at its source
    QXNullable<qint32> ReproductionType;
    QXNullable<qint32> ReproductionSource;
    QXNullable<TDate> Date;
    QXNullable<QString> InseminationType;
    QXNullable<qint32> AICode;
    QXNullable<QString> BullCountry;
    QXNullable<QString> BullEartag;

    static void DefineMembers(TMemberTable<TAnimalReproduction> &t)
    {
        t.Add("ID", &TAnimalReproduction::ID);
        t.Add("AnimalID", &TAnimalReproduction::AnimalID);
        t.Add("ExternalId", &TAnimalReproduction::ExternalId);
        t.Add("ReproductionType", &TAnimalReproduction::ReproductionType);
        t.Add("ReproductionSource", &TAnimalReproduction::ReproductionSource);
        t.Add("Date", &TAnimalReproduction::Date);
        t.Add("InseminationType", &TAnimalReproduction::InseminationType);
        t.Add("AICode", &TAnimalReproduction::AICode);
        t.Add("BullCountry", &TAnimalReproduction::BullCountry);
        t.Add("BullEartag", &TAnimalReproduction::BullEartag);
    }
};

// The reproduction tab's payload: an animal's events with the code lists of their
// types and sources.
class TAnimalReproductionForm : public TSerializableObject
{
    KRD_SERIALIZABLE(TAnimalReproductionForm, TSerializableObject, "uRestObjects.Animal")
public:
    std::vector<std::unique_ptr<TAnimalReproduction>> Reproductions;
    std::vector<std::unique_ptr<TSOQXCode>> AnimalReproTypeCodeList;
    std::vector<std::unique_ptr<TSOQXCode>> AnimalSourceTypeCodeList;

    static void DefineMembers(TMemberTable<TAnimalReproductionForm> &t)
    {
        t.Add("Reproductions", &TAnimalReproductionForm::Reproductions);
        t.Add("AnimalReproTypeCodeList", &TAnimalReproductionForm::AnimalReproTypeCodeList);
        t.Add("AnimalSourceTypeCodeList", &TAnimalReproductionForm::AnimalSourceTypeCodeList);
    }
};

class TAnimalBreed : public TBaseRestObject
{
    KRD_SERIALIZABLE(TAnimalBreed, TBaseRestObject, "uRestObjects.Animal")
public:
    QXNullable<qint32> BreedID;
    QXNullable<qint32> BreedNR;
    QXNullable<QString> CountryCode;
    QXNullable<qint32> Region;
    QXNullable<QString> Abbreviation;
    QXNullable<QString> Description;
    QXNullable<qint32> ProductionGoal;
    QXNullable<qint32> Prioriteitrasbalk;
    QXNullable<bool> Archive;
    QXNullable<qint32> SourceID;

    static void DefineMembers(TMemberTable<TAnimalBreed> &t)
    {
        t.Add("BreedID", &TAnimalBreed::BreedID);
        t.Add("BreedNR", &TAnimalBreed::BreedNR);
        t.Add("CountryCode", &TAnimalBreed::CountryCode);
        t.Add("Region", &TAnimalBreed::Region);
        t.Add("Abbreviation", &TAnimalBreed::Abbreviation);
        t.Add("Description", &TAnimalBreed::Description);
        t.Add("ProductionGoal", &TAnimalBreed::ProductionGoal);
        t.Add("Prioriteitrasbalk", &TAnimalBreed::Prioriteitrasbalk);
        t.Add("Archive", &TAnimalBreed::Archive);
        t.Add("SourceID", &TAnimalBreed::SourceID);
    }
};

class TBaseAnimal : public TBaseRestObject
{
    KRD_SERIALIZABLE(TBaseAnimal, TBaseRestObject, "uRestObjects.Animal")
public:
    QXNullable<qint64> ID;   // "ANIMALID"
    QXNullable<qint64> FARMID;
    QXNullable<qint64> OwnerFARMID;
    QXNullable<qint32> Number;
    QXNullable<qint32> Prev_number;
    QXNullable<QString> UBN;
    QXNullable<QString> Country;   // country part of the life number
    QXNullable<QString> Eartag;    // number part of the life number
    QXNullable<QString> Name;
    QXNullable<TDate> Birthdate;
    QXNullable<qint32> LactNo;
    QXNullable<TDate> LastCalvingDate;
    QXNullable<QString> Haircolor;
    QXNullable<qint32> Breed;
    QXNullable<QString> BreedName;
    QXNullable<QString> BirthFarmUBN;
    QXNullable<qint32> Damnumber;
    QXNullable<QString> DamCountry;
    QXNullable<QString> DamEartag;
    QXNullable<qint32> GroupNr;
    QXNullable<qint32> Status;
    QXNullable<TDate> CullingDate;
    QXNullable<qint32> AnimalType;
    QXNullable<qint32> Sex;
    QXNullable<qint32> CreateSourceID;   // source that created the record
    QXNullable<qint32> UpdateSourceID;   // source of the last change
    QXNullable<QString> EarNumber;
    QXNullable<TDate> LastInsDate;
    QXNullable<TDate> LastPregDiagnoseDate;
    QXNullable<qint32> LastPregDiagnoseType;

    // The source of the record's last change: the update source once the animal is stored,
    // else the creation source. Setting it always sets the update source, and the creation
    // source too while the animal is not stored yet.
    QXNullable<qint32> SourceID() const;
    void SetSourceID(const QXNullable<qint32> &AValue);

    static void DefineMembers(TMemberTable<TBaseAnimal> &t)
    {
        t.Add("ANIMALID", &TBaseAnimal::ID);
        t.Add("FARMID", &TBaseAnimal::FARMID);
        t.Add("OwnerFARMID", &TBaseAnimal::OwnerFARMID);
        t.Add("NUMBER", &TBaseAnimal::Number);
        t.Add("PREV_NUMBER", &TBaseAnimal::Prev_number);
        t.Add("UBN", &TBaseAnimal::UBN);
        t.Add("COUNTRY", &TBaseAnimal::Country);
        t.Add("EARTAG", &TBaseAnimal::Eartag);
        t.Add("NAME", &TBaseAnimal::Name);
        t.Add("BIRTHDATE", &TBaseAnimal::Birthdate);
        t.Add("LactNo", &TBaseAnimal::LactNo);
        t.Add("LastCalvingDate", &TBaseAnimal::LastCalvingDate);
        t.Add("HAIRCOLOR", &TBaseAnimal::Haircolor);
        t.Add("BREED", &TBaseAnimal::Breed);
        t.Add("BreedName", &TBaseAnimal::BreedName);
        t.Add("BIRTHFARMUBN", &TBaseAnimal::BirthFarmUBN);
        t.Add("DAMNUMBER", &TBaseAnimal::Damnumber);
        t.Add("DamCountry", &TBaseAnimal::DamCountry);
        t.Add("DamEartag", &TBaseAnimal::DamEartag);
        t.Add("GroupNr", &TBaseAnimal::GroupNr);
        t.Add("Status", &TBaseAnimal::Status);
        t.Add("CullingDate", &TBaseAnimal::CullingDate);
        t.Add("AnimalType", &TBaseAnimal::AnimalType);
        t.Add("Sex", &TBaseAnimal::Sex);
        t.Add("CreateSourceID", &TBaseAnimal::CreateSourceID);
        t.Add("UpdateSourceID", &TBaseAnimal::UpdateSourceID);
        t.Add("EarNumber", &TBaseAnimal::EarNumber);
        t.Add("LastInsDate", &TBaseAnimal::LastInsDate);
        t.Add("LastPregDiagnoseDate", &TBaseAnimal::LastPregDiagnoseDate);
        t.Add("LastPregDiagnoseType", &TBaseAnimal::LastPregDiagnoseType);
    }
};

// An animal's lactations by calving date. Ordered by date, so every lookup that takes
// "the first" one gives the same answer each time.
using TAnimalLactations = std::map<TDate, std::unique_ptr<TAnimalLactation>>;

class TAnimal : public TBaseAnimal
{
    KRD_SERIALIZABLE(TAnimal, TBaseAnimal, "uRestObjects.Animal")
public:
    QXNullable<qint32> OriginalNumber;

    // Kept in memory for the screens; not part of the JSON form.
    TAnimalLactations Lactations;                 // empty at creation
    IList<TAnimalMovement> Movements;             // nil until a screen assigns a list
    IList<TAnimalReproduction> Reproductions;     // nil until a screen assigns a list

    // The lactation of that calving date; false (and nullptr) when there is none.
    bool GetLactation(TDate ACalvingDate, TAnimalLactation *&ALactation) const;
    // The earliest-calved lactation with that number; a null number matches nothing.
    bool GetLactation(qint32 ALactNo, TAnimalLactation *&ALactation) const;
    // Of the lactations calved strictly before ADate (a null calving date counts as day 0),
    // the one with the highest number (null as 0); of equal numbers the earliest-calved.
    bool GetLactationBeforeDate(TDate ADate, TAnimalLactation *&ALactation) const;
    // The first reproduction in list order of that type, source and external id; false
    // when there is no list or no match.
    bool GetReproduction(qint32 AType, qint32 ASource, qint64 AExternalId,
                         TAnimalReproduction *&AReproduction) const;

    static void DefineMembers(TMemberTable<TAnimal> &t)
    {
        t.Add("OriginalNumber", &TAnimal::OriginalNumber);
    }
};

class TAnimalEditFormSmall : public TAnimal
{
    KRD_SERIALIZABLE(TAnimalEditFormSmall, TAnimal, "uRestObjects.Animal")
};

// The animal dialog's payload: the animal with its code lists, breeds and lactations.
class TAnimalEditForm : public TAnimalEditFormSmall
{
    KRD_SERIALIZABLE(TAnimalEditForm, TAnimalEditFormSmall, "uRestObjects.Animal")
public:
    std::vector<std::unique_ptr<TSOQXCode>> CountryCodes;
    std::vector<std::unique_ptr<TSOQXCode>> MCStatusProdCodes;
    std::vector<std::unique_ptr<TAnimalBreed>> Breedlist;   // "BreedList"
    std::vector<std::unique_ptr<TSOQXCode>> AnimalSourceCodes;
    std::vector<std::unique_ptr<TAnimalLactation>> LactationList;
    std::vector<qint64> LactationsToDelete;   // ids of lactations the server is to delete
    QXNullable<qint32> LastStatus;

    static void DefineMembers(TMemberTable<TAnimalEditForm> &t)
    {
        t.Add("CountryCodes", &TAnimalEditForm::CountryCodes);
        t.Add("MCStatusProdCodes", &TAnimalEditForm::MCStatusProdCodes);
        t.Add("BreedList", &TAnimalEditForm::Breedlist);
        t.Add("AnimalSourceCodes", &TAnimalEditForm::AnimalSourceCodes);
        t.Add("LactationList", &TAnimalEditForm::LactationList);
        t.Add("LactationsToDelete", &TAnimalEditForm::LactationsToDelete);
        t.Add("LastStatus", &TAnimalEditForm::LastStatus);
    }
};

void RegisterRestObjectsAnimalClasses();
