#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QPair>
#include <QVariant>

#include "guitoolkit/GuiToolkitExport.h"
#include "guitoolkit/ModelKeyMapping.h"

namespace OrvaneGUIToolkit {

// A flat table whose columns and headers are its own and whose rows come from one or more
// flat source models, stacked in the order they were added (the rows of the first, then those
// of the second, ...). The source models are not owned.
//
// A cell (row, column) under a role answers, when the key mapping has (column, role), the
// source's cell (row, source column) under the source key; otherwise it answers the source's
// cell at the same row and column under the same role, unchanged. So roles such as a GUID role
// reach the source as they are, and a column the source does not have answers nothing for
// unmapped roles.
//
// Inserted, removed and changed source rows show at once; any other structural change of a
// source (moved rows, a new layout, columns, a reset, its destruction) resets this model.
class GUITOOLKIT_API CCombination_Model : public QAbstractItemModel, public CModelKeyMapping {
    Q_OBJECT

public:
    explicit CCombination_Model(QObject* pParent = nullptr);
    ~CCombination_Model() override;

    // False for a null model or one that is already part of this model.
    bool AddModel(QAbstractItemModel* pModel);

    QModelIndex index(int iRow, int iColumn,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int iRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Columns exist only at the top level; the headers of the columns behind the inserted
    // ones move with them.
    bool insertColumns(int iColumn, int iCount,
                       const QModelIndex& parent = QModelIndex()) override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation,
                        int iRole = Qt::DisplayRole) const override;
    bool setHeaderData(int iSection, Qt::Orientation eOrientation, const QVariant& value,
                       int iRole = Qt::EditRole) override;

private:
    // The source and its row for a row of this model; false when out of range.
    bool MapRow(int iRow, QAbstractItemModel*& pModel, int& iSourceRow) const;
    // The row of this model where the rows of pModel start.
    int RowOffset(const QAbstractItemModel* pModel) const;
    void Connect(QAbstractItemModel* pModel);

    QList<QAbstractItemModel*> m_listModels;
    int m_iColumnCount = 0;
    // Horizontal header data: one role map per column.
    QList<QMap<int, QVariant>> m_listHeaders;
};

}  // namespace OrvaneGUIToolkit
