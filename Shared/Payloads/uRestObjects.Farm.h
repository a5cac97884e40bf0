#pragma once
// A dairy farm: its address record, the row of the farm list and the farm dialog's payload.

#include "Shared.Codes.h"
#include "uNullable.h"
#include "uPlatformTypes.h"
#include "uRestObjects.Base.h"
#include "uSOClasses.h"

#include <QString>

#include <memory>
#include <vector>

class TFarm : public TBaseRestObject
{
    KRD_SERIALIZABLE(TFarm, TBaseRestObject, "uRestObjects.Farm")
public:
    QXNullable<qint64> ID;
    QXNullable<QString> UBN;
    QXNullable<QString> Name;   // "name": the server writes it in lower case here
    QXNullable<QString> Prefix;
    QXNullable<QString> StreetName;
    QXNullable<QString> StreetNumber;
    QXNullable<QString> PostalCode;
    QXNullable<QString> Place;
    QXNullable<QString> PhoneNumber;
    QXNullable<QString> Email;
    QXNullable<QString> EmailAdditional;   // further addresses, one a line
    QXNullable<qint32> CountryCode;        // a code of "CountryCodes"
    QXNullable<QString> Language;
    QXNullable<QString> Comment;
    QXNullable<TDateTime> LastIenR;
    QXNullable<qint64> ExternalID;   // the farm's id at the outside source
    QXNullable<qint64> CompanyID;    // a code of "Companies"
    QXNullable<qint32> BreedCode;    // a code of "BreedCodes"
    QXNullable<qint32> VacationMonth;   // a code of "VacationMonthCodes"
    QXNullable<qint32> ICARFreq;        // a code of "ICARFreqCodes"

    static void DefineMembers(TMemberTable<TFarm> &t)
    {
        t.Add("ID", &TFarm::ID);
        t.Add("UBN", &TFarm::UBN);
        t.Add("name", &TFarm::Name);
        t.Add("Prefix", &TFarm::Prefix);
        t.Add("StreetName", &TFarm::StreetName);
        t.Add("StreetNumber", &TFarm::StreetNumber);
        t.Add("PostalCode", &TFarm::PostalCode);
        t.Add("Place", &TFarm::Place);
        t.Add("PhoneNumber", &TFarm::PhoneNumber);
        t.Add("Email", &TFarm::Email);
        t.Add("EmailAdditional", &TFarm::EmailAdditional);
        t.Add("CountryCode", &TFarm::CountryCode);
        t.Add("Language", &TFarm::Language);
        t.Add("Comment", &TFarm::Comment);
        t.Add("LastIenR", &TFarm::LastIenR);
        t.Add("ExternalID", &TFarm::ExternalID);
        t.Add("CompanyID", &TFarm::CompanyID);
        t.Add("BreedCode", &TFarm::BreedCode);
        t.Add("VacationMonth", &TFarm::VacationMonth);
        t.Add("ICARFreq", &TFarm::ICARFreq);
    }
};

// One row of the farm list ("/farms/searchlist").
class TFarmSearch : public TSerializableObject
{
    KRD_SERIALIZABLE(TFarmSearch, TSerializableObject, "uRestObjects.Farm")
public:
    QXNullable<QString> Name;   // "Name", unlike the farm record's "name"
    QXNullable<QString> UBN;
    QXNullable<qint64> ID;
    QXNullable<qint64> ExternalID;

    static void DefineMembers(TMemberTable<TFarmSearch> &t)
    {
        t.Add("Name", &TFarmSearch::Name);
        t.Add("UBN", &TFarmSearch::UBN);
        t.Add("ID", &TFarmSearch::ID).Key();
        t.Add("ExternalID", &TFarmSearch::ExternalID);
    }
};

// The farm dialog's payload: the farm with the code lists of its combo boxes.
class TFarmEditForm : public TFarm
{
    KRD_SERIALIZABLE(TFarmEditForm, TFarm, "uRestObjects.Farm")
public:
    std::vector<std::unique_ptr<TSOQXCode>> CountryCodes;
    std::vector<std::unique_ptr<TSOQXCode>> Companies;
    std::vector<std::unique_ptr<TSOQXCode>> BreedCodes;
    std::vector<std::unique_ptr<TSOQXCode>> ICARFreqCodes;
    std::vector<std::unique_ptr<TSOQXCode>> VacationMonthCodes;

    static void DefineMembers(TMemberTable<TFarmEditForm> &t)
    {
        t.Add("CountryCodes", &TFarmEditForm::CountryCodes);
        t.Add("Companies", &TFarmEditForm::Companies);
        t.Add("BreedCodes", &TFarmEditForm::BreedCodes);
        t.Add("ICARFreqCodes", &TFarmEditForm::ICARFreqCodes);
        t.Add("VacationMonthCodes", &TFarmEditForm::VacationMonthCodes);
    }
};

void RegisterRestObjectsFarmClasses();
