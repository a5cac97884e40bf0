/*
 * Feeds the sampler grid through two free functions that read and write one TSampler, handed to
 * the list model by the constructor. Edits pass through SetValue, which compares the name before
 * and after and notes real changes in FEdited. That vector holds bare pointers into the shared
 * list, so replacing the list or deleting a row drops them first.
 */
#include "uClient.Sampler.Datasource.h"

#include "Shared.TranslationManager.h"

#include <algorithm>


namespace {

Variant SamplerValue(const TSampler &ASampler, int AItemCode)
{
    switch (AItemCode) {
    case TdsSamplers::icSamplerID:
        return ASampler.SamplerID.HasValue() ? Variant(ASampler.SamplerID.Value()) : Variant::Null();
    case TdsSamplers::icSamplerNAME:
        return ASampler.SamplerNAME.HasValue() ? Variant(ASampler.SamplerNAME.Value()) : Variant::Null();
    default:
        return Variant::Null();
    }
}

bool SetSamplerValue(TSampler &ASampler, int AItemCode, const Variant &AValue)
{
    if (AItemCode != TdsSamplers::icSamplerNAME)
        return false;
    if (AValue.IsNull() || AValue.IsEmpty())
        ASampler.SamplerNAME.Clear();
    else
        ASampler.SamplerNAME = AValue.ToString();
    return true;
}

} // namespace

TdsSamplers::TdsSamplers(QObject *AParent) : TtvnListGridModel<TSampler>(&SamplerValue, AParent)
{
    SetSetter(&SetSamplerValue);
    TtvnGridColumn name(icSamplerNAME, TranslateText(QStringLiteral("Name")));
    name.Sort = TtvnGridSort::gsNatural;
    name.Editable = true;
    TtvnGridColumn id(icSamplerID, QStringLiteral("ID"));
    id.Hidden = true;
    SetColumns({name, id});
}

int TdsSamplers::Append()
{
    IList<TSampler> list = List();
    if (!list) {
        SetList(std::make_shared<TObjectList<TSampler>>());
        list = List();
    }
    // The new row's index is the size before the push: with 3 samplers, row 3 is announced and 4
    // is returned.
    const int row = int(list->size());
    beginInsertRows({}, row, row);
    list->push_back(std::make_unique<TSampler>());
    endInsertRows();
    return int(list->size());
}

void TdsSamplers::SetData(IList<TSampler> AData)
{
    FEdited.clear();
    SetList(std::move(AData));
}

// Compares addresses only, and a sampler that is not in FEdited changes nothing.
void TdsSamplers::ForgetEdit(const TSampler *ASampler)
{
    FEdited.erase(std::remove(FEdited.begin(), FEdited.end(), ASampler), FEdited.end());
}

bool TdsSamplers::SetValue(int ARow, int AItemCode, const Variant &AValue)
{
    TSampler *sampler = Item(ARow);
    if (!sampler)
        return false;
    // A copy, since the inherited SetValue overwrites the name in place.
    const QXNullable<QString> before = sampler->SamplerNAME;
    if (!TtvnListGridModel<TSampler>::SetValue(ARow, AItemCode, AValue))
        return false;
    // An editor confirmed unchanged is no edit; an empty editor over a name that was never
    // given leaves it as it was.
    const QString beforeText = before.HasValue() ? before.Value() : QString();
    const QString afterText = sampler->SamplerNAME.HasValue() ? sampler->SamplerNAME.Value() : QString();
    if (beforeText == afterText) {
        sampler->SamplerNAME = before;
        return true;
    }
    // Dropping the old entry first keeps each sampler in once and moves it to the end: A, B, then
    // A again gives B, A.
    ForgetEdit(sampler);
    FEdited.push_back(sampler);
    return true;
}

bool TdsSamplers::Delete(int ARow)
{
    const IList<TSampler> &list = List();
    if (!list || ARow < 0 || size_t(ARow) >= list->size())
        return false;
    // Must precede the erase, which destroys the sampler the list owns and would leave its pointer
    // dangling in FEdited.
    ForgetEdit((*list)[size_t(ARow)].get());
    beginRemoveRows({}, ARow, ARow);
    list->erase(list->begin() + ARow);
    endRemoveRows();
    return true;
}

void TdsSamplers::SetEditing(bool AValue)
{
    if (FEditing == AValue)
        return;
    FEditing = AValue;
    DataChanged();
}

Qt::ItemFlags TdsSamplers::flags(const QModelIndex &AIndex) const
{
    // Edit mode only takes the editable flag away; it never grants it to a cell the base model
    // refuses.
    Qt::ItemFlags result = TtvnListGridModel<TSampler>::flags(AIndex);
    if (!FEditing)
        result &= ~Qt::ItemIsEditable;
    return result;
}
