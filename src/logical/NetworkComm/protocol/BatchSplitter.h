#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Tamber {

// Cuts a list into numbered batches of at most m_iBatchSize entries, all full but the last.
template <class T>
class CBatchSplitter {
public:
    void SetBatchSize(int32_t iBatchSize) { m_iBatchSize = iBatchSize; }

    // Adds the batches of the list, numbered from 0; numbers already in the map are kept.
    void Split(const std::vector<T>& vecEntries) {
        if (vecEntries.empty() || m_iBatchSize < 1) {
            return;
        }
        const size_t nBatchSize = static_cast<size_t>(m_iBatchSize);
        std::vector<T> vecBatch;
        vecBatch.reserve(nBatchSize < vecEntries.size() ? nBatchSize : vecEntries.size());
        int32_t iBatch = 0;
        for (size_t i = 0; i < vecEntries.size(); ++i) {
            iBatch = static_cast<int32_t>(i / nBatchSize);
            vecBatch.push_back(vecEntries[i]);
            if (vecBatch.size() == nBatchSize) {
                m_mapBatches.insert(std::make_pair(iBatch, std::move(vecBatch)));
                vecBatch.clear();
            }
        }
        // After an exact multiple the number is taken already, so no empty batch is added.
        m_mapBatches.insert(std::make_pair(iBatch, std::move(vecBatch)));
    }

    void Reset(const std::vector<T>& vecEntries) {
        m_mapBatches.clear();
        Split(vecEntries);
    }

    // The number of batches, but 1 when there is none.
    int32_t GetBatchCount() const {
        return m_mapBatches.empty() ? 1 : static_cast<int32_t>(m_mapBatches.size());
    }

    // Copies batch iBatch into vecBatch; a number without a batch leaves vecBatch untouched.
    void GetBatch(int32_t iBatch, std::vector<T>& vecBatch) const {
        typename std::map<int32_t, std::vector<T>>::const_iterator it = m_mapBatches.find(iBatch);
        if (it != m_mapBatches.end()) {
            vecBatch = it->second;
        }
    }

private:
    std::map<int32_t, std::vector<T>> m_mapBatches;
    int32_t m_iBatchSize = 0;
};

}  // namespace Tamber
