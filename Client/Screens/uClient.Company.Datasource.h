#pragma once
// The grid data source of a company's meta values: one row per value, its kind, its text and
// its picture.

#include "tvnGridModel.h"
#include "uRestObjects.Company.h"

#include <QByteArray>

#include <memory>

class TdsCompany : public TtvnGridModel
{
    Q_OBJECT
public:
    enum TColumn { ccKind = 1, ccText = 2, ccData = 3 };

    explicit TdsCompany(QObject *AParent = nullptr);

    TCompanyEditFormFull *Company() const { return FCompany.get(); }
    // Takes the company over (the previous one is freed); nullptr: no company.
    void SetCompany(std::unique_ptr<TCompanyEditFormFull> AValue);

    // Appends a value of the first kind of the list that no value uses yet; false when there is
    // no company or every kind is used.
    bool AddMetaItem();

    int RowCount() const override;
    // Kind: its description; Text: the value (null when null); Data: the picture's size in bytes
    // (null without a picture).
    Variant GetValue(int ARow, int AItemCode) const override;
    // Text takes any entry (null clears it); Data takes only null, which removes the picture.
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;

    // The picture bytes of a row as stored (empty without a picture).
    QByteArray PictureData(int ARow) const;
    // Stores the bytes as they are when they are a picture; false (and nothing changed) else.
    bool SetPictureData(int ARow, const QByteArray &AData);
    bool ClearPicture(int ARow);

private:
    TCompanyMetaValue *MetaValue(int ARow) const;
    void Changed(int ARow);

    std::unique_ptr<TCompanyEditFormFull> FCompany;
};

// Whether the bytes hold a picture in a format this program reads.
bool IsReadablePicture(const QByteArray &AData);
