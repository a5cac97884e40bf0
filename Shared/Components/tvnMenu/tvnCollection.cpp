/*
 * Items belong to their collection through unique_ptr and point back to it without owning it.
 * Changes end in Changed, which calls Update at once, or leaves it to the outermost EndUpdate
 * while a bracket is open.
 */
#include "tvnCollection.h"

int TCollectionItem::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TCollectionItem::Assign(const TCollectionItem *ASource)
{
    if (!ASource)
        AssignError(nullptr);
    ASource->AssignTo(this);
}

// The end of the chain Assign, AssignTo, AssignError: without an override on either side, the
// target throws, naming both classes.
void TCollectionItem::AssignTo(TCollectionItem *ADest) const
{
    if (!ADest)
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), QStringLiteral("nil")));
    ADest->AssignError(this);
}

void TCollectionItem::AssignError(const TCollectionItem *ASource) const
{
    const QString source = ASource ? ASource->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(source, ClassName()));
}

TCollectionItem *TCollection::BaseItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItems[size_t(AIndex)].get();
}

int TCollection::IndexOf(const TCollectionItem *AItem) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == AItem)
            return int(i);
    return -1;
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    // Removing items here reports nothing; the closing EndUpdate does, once for all of them.
    while (!FItems.empty())
        FItems.pop_back();
    EndUpdate();
}

void TCollection::Delete(int AIndex)
{
    BaseItem(AIndex);   // range check
    FItems.erase(FItems.begin() + AIndex);
    Changed();
}

void TCollection::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the count cannot turn negative.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

TCollectionItem *TCollection::AddItem(std::unique_ptr<TCollectionItem> AItem)
{
    // Set before Update runs, so the new item can already answer Index there.
    AItem->FCollection = this;
    FItems.push_back(std::move(AItem));
    Changed();
    return FItems.back().get();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}
