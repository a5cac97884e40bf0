#pragma once
// The grid source of the sampler list: item code 1 the sampler's id, 2 its name. Only the
// name is written; a sampler appended in the grid has neither until it is saved.

#include "tvnGridModel.h"
#include "uRestObjects.Sampler.h"

#include <vector>

class TdsSamplers : public TtvnListGridModel<TSampler>
{
    Q_OBJECT
public:
    enum TItemCode { icSamplerID = 1, icSamplerNAME = 2 };

    explicit TdsSamplers(QObject *AParent = nullptr);

    // The list shown (nullptr: an empty grid); the source shares it with the caller. A new
    // list has no edited samplers.
    const IList<TSampler> &Data() const { return List(); }
    void SetData(IList<TSampler> AData);

    // The samplers whose name was changed in the grid since the list was loaded, the latest
    // edit last.
    const std::vector<TSampler *> &Edited() const { return FEdited; }
    void ForgetEdit(const TSampler *ASampler);
    bool SetValue(int ARow, int AItemCode, const Variant &AValue) override;

    // Adds an empty sampler at the end (creating the list when there is none); returns the
    // new record count.
    int Append();
    // Removes a row; false when it is not in the list.
    bool Delete(int ARow);

    // The name column takes input only while the grid is in edit mode.
    bool Editing() const { return FEditing; }
    void SetEditing(bool AValue);

    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

private:
    bool FEditing = false;
    std::vector<TSampler *> FEdited;
};
