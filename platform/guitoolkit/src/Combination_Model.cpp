/*
 * Stacks the top-level rows of several source models into one flat list without copying their
 * data. A row is traced to its source by adding up live row counts in the order the models were
 * added. Columns belong to this model: insertColumns() creates them, and the key mapping says
 * which source column and role each one shows. Source signals are passed on with shifted rows, or
 * as a full reset where shifting rows is not enough. Until columns exist, index() gives only
 * invalid indexes.
 */
#include "guitoolkit/Combination_Model.h"

namespace OrvaneGUIToolkit {

namespace {

// Headers keep the edit role as the display role, as Qt's own models do.
int HeaderRole(int iRole) {
    return iRole == Qt::EditRole ? Qt::DisplayRole : iRole;
}

}  // namespace

CCombination_Model::CCombination_Model(QObject* pParent) : QAbstractItemModel(pParent) {}

CCombination_Model::~CCombination_Model() = default;

// Appends the model's rows after those already present and follows its changes from then on. The
// caller keeps ownership. A model can be added once: RowOffset() finds a model by its pointer, so
// a second copy would get the first one's offset.
bool CCombination_Model::AddModel(QAbstractItemModel* pModel) {
    if (pModel == nullptr || m_listModels.contains(pModel)) {
        return false;
    }
    const int iRows = pModel->rowCount();
    const int iFirst = rowCount();
    // An empty range must not be announced, as its last row would lie before its first. With 3
    // rows present, a model of 2 rows is announced as rows 3 to 4.
    if (iRows > 0) {
        beginInsertRows(QModelIndex(), iFirst, iFirst + iRows - 1);
    }
    // The append itself changes rowCount(), so it has to stand between the begin and end calls.
    m_listModels.append(pModel);
    Connect(pModel);
    if (iRows > 0) {
        endInsertRows();
    }
    return true;
}

// Ties the source's signals to this model's begin and end calls. rowCount() reads the sources
// live, so the begin call must come from the "about to" signal, while the source still reports its
// old count. Rows below a source item are not shown here and are ignored.
void CCombination_Model::Connect(QAbstractItemModel* pModel) {
    connect(pModel, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, pModel](const QModelIndex& parent, int iFirst, int iLast) {
                if (!parent.isValid()) {
                    // The offset counts just the models before this one, so the change under way
                    // in this source does not affect it.
                    const int iOffset = RowOffset(pModel);
                    beginInsertRows(QModelIndex(), iOffset + iFirst, iOffset + iLast);
                }
            });
    connect(pModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid()) {
            endInsertRows();
        }
    });
    connect(pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, pModel](const QModelIndex& parent, int iFirst, int iLast) {
                if (!parent.isValid()) {
                    const int iOffset = RowOffset(pModel);
                    beginRemoveRows(QModelIndex(), iOffset + iFirst, iOffset + iLast);
                }
            });
    connect(pModel, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid()) {
            endRemoveRows();
        }
    });
    connect(pModel, &QAbstractItemModel::dataChanged, this,
            [this, pModel](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Without columns there is no last column to name, and index() would give invalid
                // indexes.
                if (topLeft.parent().isValid() || m_iColumnCount == 0) {
                    return;
                }
                // Source keys are not this model's roles: every role of the rows may change.
                const int iOffset = RowOffset(pModel);
                emit dataChanged(index(iOffset + topLeft.row(), 0),
                                 index(iOffset + bottomRight.row(), m_iColumnCount - 1));
            });

    // Moves, new layouts and column changes are answered with a reset rather than translated, so
    // views drop their selection and current item. Each begin here is paired with the end on the
    // matching finished signal.
    const auto begin = [this] { beginResetModel(); };
    const auto end = [this] { endResetModel(); };
    connect(pModel, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(pModel, &QAbstractItemModel::modelReset, this, end);
    connect(pModel, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
    connect(pModel, &QAbstractItemModel::layoutChanged, this, end);
    connect(pModel, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
    connect(pModel, &QAbstractItemModel::rowsMoved, this, end);
    connect(pModel, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
    connect(pModel, &QAbstractItemModel::columnsInserted, this, end);
    connect(pModel, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
    connect(pModel, &QAbstractItemModel::columnsRemoved, this, end);
    connect(pModel, &QAbstractItemModel::columnsAboutToBeMoved, this, begin);
    connect(pModel, &QAbstractItemModel::columnsMoved, this, end);

    // The model is only half there when destroyed() arrives: compare, never call it.
    connect(pModel, &QObject::destroyed, this, [this, pModel] {
        beginResetModel();
        m_listModels.removeAll(pModel);
        endResetModel();
    });
}

// Takes each source's row count off until the row falls inside one: with sources of 3 and 2 rows,
// row 4 becomes row 1 of the second. Empty sources are passed over. On false the outputs are left
// unset.
bool CCombination_Model::MapRow(int iRow, QAbstractItemModel*& pModel, int& iSourceRow) const {
    if (iRow < 0) {
        return false;
    }
    for (QAbstractItemModel* pSource : m_listModels) {
        const int iRows = pSource->rowCount();
        if (iRow < iRows) {
            pModel = pSource;
            iSourceRow = iRow;
            return true;
        }
        iRow -= iRows;
    }
    return false;
}

int CCombination_Model::RowOffset(const QAbstractItemModel* pModel) const {
    int iOffset = 0;
    for (const QAbstractItemModel* pSource : m_listModels) {
        if (pSource == pModel) {
            break;
        }
        iOffset += pSource->rowCount();
    }
    return iOffset;
}

QModelIndex CCombination_Model::index(int iRow, int iColumn, const QModelIndex& parent) const {
    if (parent.isValid() || iRow < 0 || iColumn < 0 || iColumn >= m_iColumnCount ||
        iRow >= rowCount()) {
        return QModelIndex();
    }
    // No internal pointer is needed: in a flat list the row and column alone identify an item.
    return createIndex(iRow, iColumn);
}

QModelIndex CCombination_Model::parent(const QModelIndex&) const {
    return QModelIndex();
}

int CCombination_Model::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    int iRows = 0;
    for (const QAbstractItemModel* pSource : m_listModels) {
        iRows += pSource->rowCount();
    }
    return iRows;
}

// Set by insertColumns() alone; how many columns the sources have plays no part.
int CCombination_Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_iColumnCount;
}

QVariant CCombination_Model::data(const QModelIndex& index, int iRole) const {
    if (!index.isValid() || index.model() != this) {
        return QVariant();
    }
    QAbstractItemModel* pModel = nullptr;
    int iSourceRow = 0;
    if (!MapRow(index.row(), pModel, iSourceRow)) {
        return QVariant();
    }
    // These defaults stay in place when no mapping is found, so an unmapped column and role are
    // read from the source under the same numbers.
    int iSourceColumn = index.column();
    int iSourceRole = iRole;
    FindMapping(index.column(), iSourceRole, iSourceColumn, iSourceRole);
    return pModel->index(iSourceRow, iSourceColumn).data(iSourceRole);
}

// The sources' own flags are not consulted, so items are not editable here even if they are in the
// source.
Qt::ItemFlags CCombination_Model::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A position equal to the column count appends. Mappings are keyed by column number and do not
// move along, so columns inserted in front of mapped ones leave the mappings at their old numbers.
bool CCombination_Model::insertColumns(int iColumn, int iCount, const QModelIndex& parent) {
    if (parent.isValid() || iCount < 1 || iColumn < 0 || iColumn > m_iColumnCount) {
        return false;
    }
    beginInsertColumns(QModelIndex(), iColumn, iColumn + iCount - 1);
    m_iColumnCount += iCount;
    for (int i = 0; i < iCount; ++i) {
        // Keeps one header entry for each column, which headerData() and setHeaderData() rely on
        // after checking the section against the column count.
        m_listHeaders.insert(iColumn, QMap<int, QVariant>());
    }
    endInsertColumns();
    return true;
}

QVariant CCombination_Model::headerData(int iSection, Qt::Orientation eOrientation,
                                        int iRole) const {
    if (eOrientation != Qt::Horizontal) {
        // Vertical headers get the base class's row numbers.
        return QAbstractItemModel::headerData(iSection, eOrientation, iRole);
    }
    if (iSection < 0 || iSection >= m_iColumnCount) {
        return QVariant();
    }
    return m_listHeaders.at(iSection).value(HeaderRole(iRole));
}

bool CCombination_Model::setHeaderData(int iSection, Qt::Orientation eOrientation,
                                       const QVariant& value, int iRole) {
    if (eOrientation != Qt::Horizontal || iSection < 0 || iSection >= m_iColumnCount) {
        return false;
    }
    m_listHeaders[iSection].insert(HeaderRole(iRole), value);
    emit headerDataChanged(eOrientation, iSection, iSection);
    return true;
}

}  // namespace OrvaneGUIToolkit
