#pragma once
// Owned, ordered collections of items with an owner, update brackets and the
// assign rules of persistent objects (an unsupported assignment is an error).

#include "tvnExceptions.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TCollection;

class TCollectionItem
{
public:
    explicit TCollectionItem(TCollection *ACollection = nullptr) : FCollection(ACollection) {}
    virtual ~TCollectionItem() = default;
    TCollectionItem(const TCollectionItem &) = delete;
    TCollectionItem &operator=(const TCollectionItem &) = delete;

    TCollection *Collection() const { return FCollection; }
    int Index() const;

    virtual QString ClassName() const { return QStringLiteral("TCollectionItem"); }
    // The item's name in lists; the class name unless a subclass knows better.
    virtual QString DisplayName() const { return ClassName(); }

    // Copies ASource into this item; ASource's AssignTo decides when this class does not.
    virtual void Assign(const TCollectionItem *ASource);
    virtual void AssignTo(TCollectionItem *ADest) const;

protected:
    // Raises "Cannot assign a <source> to a <this class>".
    [[noreturn]] void AssignError(const TCollectionItem *ASource) const;

private:
    friend class TCollection;
    TCollection *FCollection;
};

class TCollection
{
public:
    explicit TCollection(QObject *AOwner = nullptr) : FOwner(AOwner) {}
    virtual ~TCollection() = default;
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;

    QObject *GetOwner() const { return FOwner; }
    int Count() const { return int(FItems.size()); }
    TCollectionItem *BaseItem(int AIndex) const;
    int IndexOf(const TCollectionItem *AItem) const;

    void Clear();
    void Delete(int AIndex);
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

protected:
    TCollectionItem *AddItem(std::unique_ptr<TCollectionItem> AItem);
    // Called after a change outside an update bracket (AItem nil: the whole collection).
    virtual void Update(TCollectionItem *AItem) { (void)AItem; }
    void Changed();

private:
    QObject *FOwner;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
    int FUpdateCount = 0;
};
